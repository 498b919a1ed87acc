// The program's entry: Windows starts it with a screen-saver switch.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    return 0;
}
