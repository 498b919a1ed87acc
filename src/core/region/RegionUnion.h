// TRegionUnion: the union of a ring of regions, kept between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Region.h"

namespace lumenface {

// The union of a fixed number of regions, kept from one call to the next.
// A call finds the inputs that changed by their stamps (comparing contents
// only when a stamp differs), and keeps one copy of each distinct content
// with the number of inputs that hold it: inputs that repeat one another
// (frames that drew the same picture) cost nothing, and while the set of
// distinct contents stays the same the result does too. The distinct
// contents are kept in order of arrival, as a queue with suffix unions
// over its older part and one union of its newer part, so when the oldest
// leaves and a new one arrives (a ring of which one input changes per call)
// a call costs about three unions however many inputs there are; any other
// change unites the distinct contents again. The result is the same pixel
// set, and so the same rectangles, as uniting the inputs one by one.
class TRegionUnion {
public:
    explicit TRegionUnion(std::size_t count);
    // Inputs[i] may be null (an empty region); there should be count of
    // them, and a missing one counts as empty. The result stays valid until
    // the next call.
    const TRegion& Of(std::span<const TRegion* const> inputs);

private:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);
    struct TEntry {
        TRegion Region;
        std::uint64_t Hash = 0;
        std::size_t Users = 0;  // inputs that hold this content
    };
    struct TInput {
        std::uint64_t Stamp = 0;  // of the region last seen here
        std::size_t Entry = None; // its content; None when empty
    };
    std::vector<TInput> Inputs;
    std::vector<TEntry> Entries;  // distinct contents, reused through Free
    std::vector<std::size_t> Free;
    // Live entries in order of arrival from Head: [Head, Split) carry the
    // suffix unions, [Split, end) are united in Newer.
    std::vector<std::size_t> Queue;
    std::size_t Head = 0;
    std::size_t Split = 0;
    std::vector<TRegion> Suffix;  // Suffix[j]: union of Queue[j, Split)
    TRegion Newer;
    TRegion Result;
    bool Built = false;
    std::size_t Largest = 0;  // the most rectangles of any content so far

    std::size_t Acquire(const TRegion& region);
    void Rebuild();
};

}  // namespace lumenface
