// The settings store as one small per-user text file of "Name=value" lines
// (SettingsFileFormat.h), replaced atomically on every save.
#pragma once

#include <iostream>
#include <memory>
#include <string>

#include "Settings.h"

namespace lumenface {

class TFileSettingsStore : public TSettingsStore {
public:
    // $XDG_CONFIG_HOME/lumenface/settings, or ~/.config/lumenface/settings.
    TFileSettingsStore();
    // Reading reports a line it cannot read (with its number) and a file too
    // large to be one on diagnostics; nullptr keeps it silent.
    explicit TFileSettingsStore(std::string path, std::ostream* diagnostics = &std::cerr);

    // nullptr when the file is missing, too large or cannot be read; a line
    // that cannot be read leaves its value unreadable.
    std::unique_ptr<TSettingsReader> OpenForRead() override;
    // Creates the directory and a temporary file beside the settings file;
    // nullptr when either fails. The writer renames the temporary file over
    // the settings file when it is destroyed, so a reader sees the old file
    // or the new one, never part of one. Values already stored and not set
    // again are kept as they were written; the values set are written in
    // decimal.
    std::unique_ptr<TSettingsWriter> OpenForWrite() override;

    const std::string& Path() const { return FilePath; }

    // The per-user settings file's path; empty when neither XDG_CONFIG_HOME
    // nor HOME is set to an absolute path.
    static std::string DefaultPath();

private:
    std::string FilePath;
    std::ostream* Diagnostics = &std::cerr;
};

}  // namespace lumenface
