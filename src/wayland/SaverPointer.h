// The saver's pointer in the compositor's space, for the saver's rules. A
// position comes on a surface, relative to the output under it, and often
// before that output's new place when the outputs are laid out anew (sway
// tells of the pointer's motion on a moved output first), so positions are
// kept as they came and placed once the events at hand are all in.
#pragma once

#include <vector>

#include "SaverInput.h"
#include "Types.h"

namespace lumenface {

class TSaverPointer {
public:
    explicit TSaverPointer(TSaverInput& input);

    // The pointer came to `local` on a surface of the output whose place
    // (top-left corner) `corner` is, null for a surface of no output; the
    // place lives as long as the output and may change.
    void Report(const TPoint* corner, const TPoint& local);
    // The positions that came, placed where their outputs now are, go to the
    // rules; a pointer whose output moved under it with none is anchored at
    // its new place. True once the saver is to end.
    bool Settle();
    // The output goes away: the positions on it are placed while it is
    // there; the compositor then puts the pointer on another output, which
    // is no move of the user's. True once the saver is to end.
    bool OutputGone(const TPoint* corner);
    // Where it is, as last placed.
    const TPoint& Place() const { return At; }

private:
    struct TReport {
        const TPoint* Corner;
        TPoint Local;
    };
    static TPoint Placed(const TReport& report);

    TSaverInput& Input;
    std::vector<TReport> Reported;  // since the last Settle
    TReport Last{nullptr, {0, 0}};
    bool Known = false;  // Last is a position that came
    TPoint At{};
};

}  // namespace lumenface
