/*
 * Without seconds, 499 milliseconds hides the colon and 500 shows it.
 */
#include "ColonBlink.h"

namespace lumenface {

bool ColonLit(const TSystemTime& t, bool displaySeconds) {
    return displaySeconds || t.Milliseconds >= 500;
}

}  // namespace lumenface
