/*
 * Counts X protocol errors in static state through a replaced error handler, which TXErrorTrap
 * installs, queries and removes.
 */
#include "XHandles.h"

namespace lumenface {
namespace {

struct TErrorCount {
    int Count = 0;
    unsigned char Code = 0;
    XID Resource = 0;
};
TErrorCount Errors;

int CountError(Display*, XErrorEvent* event) {
    ++Errors.Count;
    Errors.Code = event->error_code;
    Errors.Resource = event->resourceid;
    return 0;
}

}  // namespace

TXErrorTrap::TXErrorTrap(Display* display) : Dpy(display) {
    // Errors of earlier requests arrive here and still go to the previous handler.
    XSync(Dpy, False);
    Errors.Count = 0;
    Previous = XSetErrorHandler(CountError);
}

TXErrorTrap::~TXErrorTrap() {
    // Late errors must arrive before the handler is replaced.
    XSync(Dpy, False);
    XSetErrorHandler(Previous);
}

bool TXErrorTrap::Failed() {
    XSync(Dpy, False);
    return FailedSoFar();
}

bool TXErrorTrap::FailedSoFar() {
    const bool failed = Errors.Count > 0;
    // Only the count is cleared; Code and Resource stay readable.
    Errors.Count = 0;
    return failed;
}

unsigned char TXErrorTrap::LastCode() { return Errors.Code; }
XID TXErrorTrap::LastResource() { return Errors.Resource; }

}  // namespace lumenface
