/*
 * Opens one registry key for reading or writing and hands it to the caller inside a reader or
 * writer object. Each successful open moves its own TRegKey into that object, so the key stays
 * open until the object is destroyed, even if the store goes first. A failed open gives a null
 * pointer instead. Set splits numbers into bytes that ReadRegistryDword joins again.
 */
#include "RegistryStore.h"

#include <utility>

#include "Handles.h"
#include "RegistryValue.h"
#include "Text.h"

namespace lumenface {
namespace {

static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006, "the access masks the key is opened with");

class TRegistryReader : public TSettingsReader {
public:
    explicit TRegistryReader(TRegKey key) : Key(std::move(key)) {}

    bool Query(const char* name, std::uint32_t& value) override {
        // Data longer than 4 bytes fails the read, which gives the default.
        DWORD read = 0;
        if (!ReadRegistryDword(Key, Utf8ToWide(name).c_str(), read)) return false;
        value = read;
        return true;
    }

private:
    TRegKey Key;
};

class TRegistryWriter : public TSettingsWriter {
public:
    explicit TRegistryWriter(TRegKey key) : Key(std::move(key)) {}

    void Set(const char* name, std::uint32_t value) override {
        // Lowest byte first, the order in which ReadRegistryDword joins them: 0x00FF8001 is stored
        // as 01 80 FF 00.
        const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                              static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
        // A failed write skips this value only; the caller is not told.
        RegSetValueExW(Key, Utf8ToWide(name).c_str(), 0, REG_DWORD, data, sizeof data);
    }

private:
    TRegKey Key;
};

}  // namespace

TRegistryStore::TRegistryStore() : TRegistryStore(HKEY_CURRENT_USER, L"Software\\Varnholt\\Lumenface") {}

// The root is kept as a raw handle and not closed here, so it must stay open while the store opens
// keys.
TRegistryStore::TRegistryStore(HKEY root, std::wstring path) : RootKey(root), KeyPath(std::move(path)) {}

std::unique_ptr<TSettingsReader> TRegistryStore::OpenForRead() {
    TRegKey key;
    // Opening does not create the key, so a key that does not exist yet also ends in nullptr.
    if (RegOpenKeyExW(RootKey, KeyPath.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
        key.Release();  // what a failed open leaves in the handle is no key to close
        return nullptr;
    }
    return std::make_unique<TRegistryReader>(std::move(key));
}

std::unique_ptr<TSettingsWriter> TRegistryStore::OpenForWrite() {
    TRegKey key;
    if (RegCreateKeyExW(RootKey, KeyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        key.Receive(), nullptr) != ERROR_SUCCESS) {
        key.Release();
        return nullptr;
    }
    return std::make_unique<TRegistryWriter>(std::move(key));
}

}  // namespace lumenface
