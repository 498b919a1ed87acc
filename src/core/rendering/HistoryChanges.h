// Where the region history's union changes from one frame to the next,
// followed frame by frame: what a frame drawn in part must blur again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Region.h"
#include "RegionHistory.h"
#include "Types.h"

namespace lumenface {

class THistoryChanges {
public:
    // For a frame of width x height pixels.
    THistoryChanges(std::int32_t width, std::int32_t height) : Frame{0, 0, width, height} {}

    // After a frame's records: where the union of every slot, within the
    // frame, may differ from the last frame's, into `changes` (frame
    // coordinates; the columns form is the same shapes exchanged, so it
    // changes in the same pixels). False during the warm-up: until every
    // slot's record has been followed since the start or the last Forget.
    bool Follow(const TRegionHistory& history, std::vector<TRect>& changes);
    // The next Follow has nothing to compare with.
    void Forget() { FramesFollowed = 0; }

private:
    TRect Frame;
    // Per slot, where its record differs from the one before it; the union
    // changes only where the newest or the oldest of these lies.
    std::array<std::vector<TRect>, HistorySize> SlotChanges;
    std::int32_t FramesFollowed = 0;
    TRegion NoRecord;  // an empty slot's
};

}  // namespace lumenface
