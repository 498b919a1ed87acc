/*
 * Stores pointer positions as they arrive and turns them into compositor-space moves for the
 * saver's input when Settle runs. Until then the corner is held by pointer, so a place that
 * changes in between counts at its latest value.
 */
#include "SaverPointer.h"

#include "SaverRules.h"

namespace lumenface {

TSaverPointer::TSaverPointer(TSaverInput& input) : Input(input) {
    Reported.reserve(64);  // a dispatch's motions, without allocating per frame
}

void TSaverPointer::Report(const TPoint* corner, const TPoint& local) {
    Last = {corner, local};
    Known = true;
    Reported.push_back(Last);
}

// Corner 1920, 0 with local 10, 5 gives 1930, 5.
TPoint TSaverPointer::Placed(const TReport& report) {
    const TPoint corner = report.Corner ? *report.Corner : TPoint{0, 0};
    return {corner.X + report.Local.X, corner.Y + report.Local.Y};
}

bool TSaverPointer::Settle() {
    if (Reported.empty() && Known && Placed(Last) != At) {
        At = Placed(Last);
        Input.Reanchor(At);
    }
    for (const TReport& report : Reported) {
        At = Placed(report);
        Input.Take(msg::MouseMove, At);
    }
    Reported.clear();
    return Input.Ended();
}

bool TSaverPointer::OutputGone(const TPoint* corner) {
    const bool ended = Settle();
    if (Last.Corner == corner) {
        // Otherwise a later Settle would read the corner of an output already destroyed.
        Last = {nullptr, {0, 0}};
        Known = false;
        Input.ForgetAnchor();
    }
    return ended;
}

}  // namespace lumenface
