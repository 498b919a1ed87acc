// TRegionUnion: the union of a ring of regions, kept between calls.
//
// Plain rule: the result is the inputs united one by one, in order (the
// same pixels, and so the same rectangles). Held there by
// tests/core/region/RegionUnionTest.cpp, which changes the inputs in every
// pattern a call can see (a ring, repeats, none, all, arbitrary, equal
// contents made anew, fewer inputs) and compares each result with the
// one-by-one union.
#include "RegionUnion.h"

#include <algorithm>

namespace lumenface {

namespace {

// A hash of the region's rectangles, in two independent lanes so the
// multiplications overlap.
std::uint64_t HashOf(const TRegion& region) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    for (const TRect& r : region.Rects()) {
        a = (a ^ (std::uint64_t(std::uint32_t(r.Left)) << 32 | std::uint32_t(r.Top))) * K;
        b = (b ^ (std::uint64_t(std::uint32_t(r.Right)) << 32 | std::uint32_t(r.Bottom))) * K;
    }
    return (a ^ (b >> 29)) * K ^ (b ^ (a >> 31));
}

}  // namespace

TRegionUnion::TRegionUnion(std::size_t count) : Inputs(count) {}

// The entry that holds region's content, made when none does yet; its
// users count one more.
std::size_t TRegionUnion::Acquire(const TRegion& region) {
    const std::uint64_t hash = HashOf(region);
    for (std::size_t q = Head; q < Queue.size(); ++q) {
        TEntry& e = Entries[Queue[q]];
        if (e.Hash == hash && e.Region == region) {
            ++e.Users;
            return Queue[q];
        }
    }
    std::size_t id;
    if (Free.empty()) {
        id = Entries.size();
        Entries.emplace_back();  // a new distinct content past any count before: the entries grow
    } else {
        id = Free.back();
        Free.pop_back();
    }
    TEntry& e = Entries[id];
    // An entry without room for the largest content so far: every such
    // entry takes room for it and half as much again. Contents move from
    // entry to entry, so the entries grow together, when a content holds
    // more than any before or an entry is new, rather than each in its turn
    // on later frames when a large content first lands in it.
    Largest = std::max(Largest, region.Many.size());  // settled by HashOf
    if (e.Region.Many.capacity() < Largest)
        for (TEntry& each : Entries)
            if (each.Region.Many.capacity() < Largest) each.Region.Reserve(Largest + Largest / 2);
    e.Region = region;
    e.Hash = hash;
    e.Users = 1;
    Queue.push_back(id);
    return id;
}

// Every live entry goes to the older part, its suffix unions made anew.
void TRegionUnion::Rebuild() {
    std::size_t kept = 0;
    for (std::size_t q = Head; q < Queue.size(); ++q) {
        const std::size_t id = Queue[q];
        if (Entries[id].Users > 0) Queue[kept++] = id;
        else {
            Entries[id].Region.Clear();
            Free.push_back(id);
        }
    }
    Queue.resize(kept);
    Head = 0;
    Split = kept;
    // Never shrunk: the regions past Split are not read, and keep their
    // storage for when the queue grows again.
    if (Suffix.size() < kept) Suffix.resize(kept);
    for (std::size_t j = kept; j-- > 0;) {
        Suffix[j] = Entries[Queue[j]].Region;
        if (j + 1 < kept) Suffix[j].Union(Suffix[j + 1]);
    }
    Newer.Clear();
}

const TRegion& TRegionUnion::Of(std::span<const TRegion* const> inputs) {
    if (inputs.size() > Inputs.size()) Inputs.resize(inputs.size());
    const std::size_t arrived = Queue.size();  // entries made from here on are new
    for (std::size_t i = 0; i < Inputs.size(); ++i) {
        const TRegion* input = i < inputs.size() ? inputs[i] : nullptr;
        TInput& in = Inputs[i];
        const std::uint64_t stamp = input == nullptr ? 0 : input->Stamp;
        if (stamp == in.Stamp) continue;
        in.Stamp = stamp;
        if (in.Entry != None && input != nullptr && Entries[in.Entry].Region == *input) continue;
        // An entry left with no users stays findable until the end of the
        // call: another input may have taken its content.
        if (in.Entry != None) --Entries[in.Entry].Users;
        in.Entry = input == nullptr || input->IsEmpty() ? None : Acquire(*input);
    }
    bool left = false;  // a content no input holds any more
    for (std::size_t q = Head; q < arrived && !left; ++q) left = Entries[Queue[q]].Users == 0;
    // The same distinct contents as last time: the same union.
    if (Built && !left && Queue.size() == arrived) return Result;

    // The oldest entries that lost their last user leave the older part;
    // any other that did forces a rebuild.
    bool rebuild = !Built;
    while (Head < Split && Entries[Queue[Head]].Users == 0) {
        Entries[Queue[Head]].Region.Clear();
        Free.push_back(Queue[Head]);
        Suffix[Head].Clear();
        ++Head;
    }
    for (std::size_t q = Head; q < Queue.size() && !rebuild; ++q)
        rebuild = Entries[Queue[q]].Users == 0;
    if (rebuild || Head == Split) {
        // Nothing is left of the older part: the newer one becomes it.
        if (rebuild || Queue.size() > Split) Rebuild();
    } else {
        for (std::size_t q = arrived; q < Queue.size(); ++q) Newer.Union(Entries[Queue[q]].Region);
    }
    Built = true;
    if (Head < Split) {
        Result = Suffix[Head];
        Result.Union(Newer);
    } else {
        Result = Newer;
    }
    return Result;
}


}  // namespace lumenface
