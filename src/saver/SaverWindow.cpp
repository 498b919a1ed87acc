#include "SaverWindow.h"

namespace lumenface {

HWND SaverWindow = nullptr;

}  // namespace lumenface
