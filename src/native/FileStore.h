// The settings store as one small per-user text file of "Name=value" lines
// (decimal 32-bit values), replaced atomically on every save.
#pragma once

#include <memory>
#include <string>

#include "Settings.h"

namespace lumenface {

class TFileSettingsStore : public TSettingsStore {
public:
    // $XDG_CONFIG_HOME/lumenface/settings, or ~/.config/lumenface/settings.
    TFileSettingsStore();
    explicit TFileSettingsStore(std::string path);

    // nullptr when the file is missing or cannot be read; a line that cannot
    // be read leaves its value unreadable.
    std::unique_ptr<TSettingsReader> OpenForRead() override;
    // Creates the directory and a temporary file beside the settings file;
    // nullptr when either fails. The writer renames the temporary file over
    // the settings file when it is destroyed, so a reader sees the old file
    // or the new one, never part of one. Values already stored and not set
    // again are kept.
    std::unique_ptr<TSettingsWriter> OpenForWrite() override;

    const std::string& Path() const { return FilePath; }

    // The per-user settings file's path; empty when neither XDG_CONFIG_HOME
    // nor HOME is set to an absolute path.
    static std::string DefaultPath();

private:
    std::string FilePath;
};

}  // namespace lumenface
