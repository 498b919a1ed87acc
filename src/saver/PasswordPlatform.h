// What the password hooks ask of the platform: the system family, the
// "ScreenSaveUsePassword" flag, and the system libraries with their entry
// points. One narrow seam, so the Windows 9x path runs in tests on any system.
#pragma once

#include <windows.h>

#include "OSVersion.h"  // PlatformId, which IsNTFamily asks

namespace lumenface {

class TPasswordPlatform {
public:
    virtual ~TPasswordPlatform() = default;

    // True on the Windows NT family (platform identifier VER_PLATFORM_WIN32_NT).
    virtual bool IsNTFamily() = 0;
    // Reads HKCU "Control Panel\Desktop" "ScreenSaveUsePassword" as 4 bytes;
    // false when the key or the value cannot be read.
    virtual bool ReadUsePassword(DWORD& value) = 0;
    // Loads a library from the system directory only; nullptr when it cannot.
    virtual HMODULE LoadSystemLibrary(const wchar_t* name) = 0;
    virtual FARPROC GetProc(HMODULE module, const char* name) = 0;
    virtual void FreeLibrary(HMODULE module) = 0;
    virtual int ShowCursor(BOOL show) = 0;
    virtual void MessageBeep(UINT type) = 0;
};

// The operating system itself.
TPasswordPlatform& RealPasswordPlatform();

// The platform the hooks use: the real one unless a test replaced it.
TPasswordPlatform& CurrentPasswordPlatform();

// Makes `platform` current (nullptr: the real one again); returns the previous.
TPasswordPlatform* SetPasswordPlatform(TPasswordPlatform* platform);

// Loads `name` from the system directory: LoadLibraryEx restricted to System32
// where the system knows that flag, else LoadLibrary with the full path built
// from GetSystemDirectory. Never the program's folder or the current directory.
HMODULE LoadLibraryFromSystemDirectory(const wchar_t* name);

}  // namespace lumenface
