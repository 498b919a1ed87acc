#include "HistoryChanges.h"

#include "RegionDifference.h"

namespace lumenface {

// The union of one form changes from frame m - 1 to frame m only where
// frame m's record differs from frame m - 1's (what arrived) or frame
// m - 20's from frame m - 19's (what left).
bool THistoryChanges::Follow(const TRegionHistory& history, std::vector<TRect>& changes) {
    const auto rows = [&](std::int32_t slot) -> const TRegion& {
        const std::optional<TRegion>& r = history.History[static_cast<std::size_t>(slot)].Rows;
        return r ? *r : NoRecord;
    };
    const std::int32_t pos = history.HistoryPos;
    const std::int32_t before = (pos + HistorySize - 1) % HistorySize;
    std::vector<TRect>& newest = SlotChanges[static_cast<std::size_t>(pos)];
    DifferenceRects(rows(before), rows(pos), newest);
    const std::vector<TRect>& arrived = newest;
    if (FramesFollowed <= HistorySize) ++FramesFollowed;
    if (FramesFollowed <= HistorySize) return false;
    const std::vector<TRect>& left = SlotChanges[static_cast<std::size_t>((pos + 1) % HistorySize)];
    changes.clear();
    for (const std::vector<TRect>* list : {&arrived, &left})
        for (const TRect& r : *list) {
            const TRect inside = Intersection(r, Frame);
            if (inside.Left < inside.Right && inside.Top < inside.Bottom) changes.push_back(inside);
        }
    return true;
}

}  // namespace lumenface
