// One 4-byte registry value read as a number, for the settings store and the
// system's password flag alike.
#pragma once

#include <windows.h>

namespace lumenface {

// Reads the value `name` of an open key as a little-endian 32-bit number.
// The type is not asked for: any data that fits in 4 bytes is a number, and
// data shorter than 4 bytes fills only the low bytes. False when the value is
// missing, longer than 4 bytes (ERROR_MORE_DATA) or cannot be read; `value`
// is then left as it was.
bool ReadRegistryDword(HKEY key, const wchar_t* name, DWORD& value);

}  // namespace lumenface
