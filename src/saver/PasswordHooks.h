// The Windows 9x password hooks: verify before the saver ends, change on "/a".
#pragma once

namespace lumenface {

// True when the saver may end: no password required, no verification
// possible, or the password was verified.
bool VerifySaverPassword();

// Shows the system's dialog for changing the saver password, owned by ParentWindow.
void ChangeSaverPassword();

}  // namespace lumenface
