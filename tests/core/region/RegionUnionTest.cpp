// The kept union of many regions against uniting its inputs one by one.
#include "RegionUnion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "RegionModel.h"

namespace lumenface {
namespace {

using namespace test;

// One kept union lives through all 60 steps of a seed, while the expected region is built afresh
// at each step, so anything wrongly carried over from an earlier list shows as a difference.
TEST(RegionUnionTest, KeptUnionOfManyEqualsTheUnionOneByOne) {
    for (unsigned seed = 2000; seed < 2040; ++seed) {
        TShapes shapes(seed);
        // The draw leaves k at 0, 1 or 2 and the loop still runs at 0, so a shape has one to three
        // pieces, each a rectangle or a polygon. Capturing by reference makes every call draw on
        // from the same generator.
        const auto shape = [&] {
            TRegion r;
            for (int k = static_cast<int>(shapes.Rng() % 3); k >= 0; --k) {
                if (shapes.Rng() % 2) {
                    const TRect q = shapes.Rect();
                    r.Union(TRegion::FromRect(q.Left, q.Top, q.Right, q.Bottom));
                } else {
                    const std::vector<TPoint> p = shapes.Polygon();
                    r.Union(TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size())));
                }
            }
            return r;
        };
        constexpr std::size_t Count = 20;
        std::vector<std::optional<TRegion>> slots(Count);
        TRegionUnion kept(Count);
        std::size_t pos = 0;
        for (int step = 0; step < 60; ++step) {
            // Of every three steps, two move the ring and the third changes slots at random. The
            // position advances before use, so slot 1 is refilled first; the 40 ring steps go
            // twice round the 20 slots.
            if (step % 3 != 2) {  // the ring: the next slot emptied and refilled
                pos = (pos + 1) % Count;
                slots[pos].reset();
                if (shapes.Rng() % 4 != 0) slots[pos] = shape();
            } else {
                // Zero to three changes, so the list may also stay as it was.
                for (int k = static_cast<int>(shapes.Rng() % 4); k > 0; --k) {
                    std::optional<TRegion>& s = slots[shapes.Rng() % Count];
                    switch (shapes.Rng() % 3) {
                        case 0: s.reset(); break;
                        // The source may be empty or the slot itself; otherwise two slots now hold
                        // equal contents.
                        case 1: s = slots[shapes.Rng() % Count]; break;
                        default: s = shape(); break;
                    }
                }
            }
            TRegion want;
            std::vector<const TRegion*> inputs;
            // Bound by reference because the inputs point into the slots; a copy would be gone
            // before the union is asked for. An empty slot still takes its place, as a null.
            for (const auto& s : slots) {
                if (s) want.Union(*s);
                inputs.push_back(s ? &*s : nullptr);
            }
            const TRegion& got = kept.Of(inputs);
            ASSERT_EQ(List(got), List(want)) << "seed " << seed << " step " << step;
            ASSERT_EQ(BandingFault(got), "");
        }
    }
}

// The kept union under each way its inputs can change between calls,
// against uniting the inputs one by one. Contents repeat on purpose (a
// picture drawn again in the next frame): equal contents made separately,
// then leaving one by one, must keep the union right.
TEST(RegionUnionTest, KeptUnionFollowsEveryPatternOfChange) {
    enum class TChange { Ring, RingOfRepeats, None, All, Arbitrary, EqualRemade, Fewer };
    struct Case {
        const char* Name;
        TChange Change;
    };
    const Case cases[] = {
        {"ring", TChange::Ring},          {"ring of repeats", TChange::RingOfRepeats},
        {"none", TChange::None},          {"all", TChange::All},
        {"arbitrary", TChange::Arbitrary}, {"equal remade", TChange::EqualRemade},
        {"fewer inputs", TChange::Fewer},
    };
    constexpr std::size_t Count = 20;
    for (const Case& c : cases) {
        for (unsigned seed = 3000; seed < 3012; ++seed) {
            TShapes shapes(seed);
            // A small pool of contents, so inputs often hold the same pixels.
            std::vector<TRegion> pool;
            for (int k = 0; k < 7; ++k) {
                TRegion r;
                // One to four rounds, each adding a rectangle and, on an odd draw, a polygon too.
                // The polygon is drawn before that choice, so its numbers are used up either way.
                for (int n = static_cast<int>(shapes.Rng() % 4); n >= 0; --n) {
                    const TRect q = shapes.Rect();
                    r.Union(TRegion::FromRect(q.Left, q.Top, q.Right, q.Bottom));
                    const std::vector<TPoint> p = shapes.Polygon();
                    if (shapes.Rng() % 2)
                        r.Union(TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size())));
                }
                pool.push_back(r);
            }
            // The same pixels built again: equal content, a new region.
            const auto remade = [](const TRegion& r) {
                // Rebuilt from its rectangles, not copied, so only the contents tie the two
                // regions together. An empty region gives an empty one.
                TRegion m;
                for (const TRect& q : r.Rects()) m.Union(TRegion::FromRect(q.Left, q.Top, q.Right, q.Bottom));
                return m;
            };
            std::vector<std::optional<TRegion>> slots(Count);
            // With seven contents for twenty slots, more than seven filled slots must include a
            // repeat. About one slot in five starts empty.
            for (std::size_t i = 0; i < Count; ++i)
                if (shapes.Rng() % 5) slots[i] = pool[shapes.Rng() % pool.size()];
            TRegionUnion kept(Count);
            // Only the pattern of fewer inputs lowers the used count; the others pass all twenty
            // slots.
            std::size_t pos = 0, used = Count;
            for (int step = 0; step < 50; ++step) {
                switch (c.Change) {
                    case TChange::Ring:
                        pos = (pos + 1) % Count;
                        slots[pos] = pool[shapes.Rng() % pool.size()];
                        if (shapes.Rng() % 6 == 0) slots[pos].reset();
                        break;
                    case TChange::RingOfRepeats:  // each content held for a few steps
                        pos = (pos + 1) % Count;
                        // Steps 0 to 3 place content 0 in slots 1 to 4, steps 4 to 7 place content
                        // 1, and so on. At step 20 the ring is back at slot 1 and writes content
                        // 5, so one copy of content 0 leaves while three equal ones remain.
                        slots[pos] = remade(pool[(static_cast<std::size_t>(step) / 4) % pool.size()]);
                        break;
                    case TChange::None:
                        break;
                    case TChange::All:
                        for (auto& s : slots) s = pool[shapes.Rng() % pool.size()];
                        break;
                    case TChange::Arbitrary:
                        for (int k = static_cast<int>(shapes.Rng() % 5); k > 0; --k) {
                            std::optional<TRegion>& s = slots[shapes.Rng() % Count];
                            switch (shapes.Rng() % 4) {
                                case 0: s.reset(); break;
                                case 1: s = slots[shapes.Rng() % Count]; break;
                                // A region with no pixels, passed by a real pointer, where the
                                // reset above passes null; neither adds to the expected union.
                                case 2: s = TRegion(); break;
                                default: s = pool[shapes.Rng() % pool.size()]; break;
                            }
                        }
                        break;
                    case TChange::EqualRemade:
                        // Pixels never change in this pattern, so the expected union is the same
                        // at every step although about half the filled slots are replaced.
                        for (auto& s : slots)
                            if (s && shapes.Rng() % 2) s = remade(*s);
                        break;
                    case TChange::Fewer:  // a shorter list: the missing inputs are empty
                        // From 0 to 20 inputs, so the list can be empty. Slots past the end keep
                        // their contents, and a change made there is seen only once a later list
                        // reaches that far.
                        used = shapes.Rng() % (Count + 1);
                        slots[shapes.Rng() % Count] = pool[shapes.Rng() % pool.size()];
                        break;
                }
                TRegion want;
                std::vector<const TRegion*> inputs;
                for (std::size_t i = 0; i < used; ++i) {
                    if (slots[i]) want.Union(*slots[i]);
                    inputs.push_back(slots[i] ? &*slots[i] : nullptr);
                }
                // The inputs point into the slots, so the slots must not change between gathering
                // the pointers and this call.
                const TRegion& got = kept.Of(inputs);
                ASSERT_EQ(List(got), List(want)) << c.Name << " seed " << seed << " step " << step;
                ASSERT_EQ(BandingFault(got), "") << c.Name;
            }
        }
    }
}

}  // namespace
}  // namespace lumenface
