/*
 * Joins a registry value's raw bytes into one number.
 */
#include "RegistryValue.h"

namespace lumenface {

bool ReadRegistryDword(HKEY key, const wchar_t* name, DWORD& value) {
    // Zeroed so that short data works: a single byte 05 reads as 5.
    BYTE data[4] = {0, 0, 0, 0};
    DWORD size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return false;
    value = DWORD{data[0]} | (DWORD{data[1]} << 8) | (DWORD{data[2]} << 16) | (DWORD{data[3]} << 24);
    return true;
}

}  // namespace lumenface
