// The settings store on Windows: named REG_DWORD values under one registry key.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "Settings.h"

namespace lumenface {

class TRegistryStore : public TSettingsStore {
public:
    // HKEY_CURRENT_USER\Software\Varnholt\Lumenface.
    TRegistryStore();
    // Any key; tests use a scratch key of their own.
    TRegistryStore(HKEY root, std::wstring path);

    std::unique_ptr<TSettingsReader> OpenForRead() override;
    std::unique_ptr<TSettingsWriter> OpenForWrite() override;

    HKEY Root() const { return RootKey; }
    const std::wstring& Path() const { return KeyPath; }

private:
    HKEY RootKey;
    std::wstring KeyPath;
};

}  // namespace lumenface
