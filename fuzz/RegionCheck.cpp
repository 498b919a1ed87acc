// The region type and the kept union of many, driven by a program read from
// the input, against the bitmap model. Eight slots each hold a region and
// its model; every step is one operation on them: a rectangle or polygon,
// a huge rectangle clipped to the model's square, union, intersection, copy,
// move, several unions without a read in between, and checks of covers,
// bounds, equality, the rectangles, the joined rectangles and the kept
// union of the slots. Reading a region settles what it deferred, so the
// program also decides what is settled when. At the end every slot and the
// union of all are checked.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Checks.h"
#include "FuzzInput.h"
#include "Region.h"
#include "RegionBitmap.h"
#include "RegionUnion.h"

namespace lumenface::fuzz {
namespace {

using model::Hi;
using model::Lo;
using model::Side;
using model::TBitmap;

constexpr std::size_t Slots = 8;
constexpr int MaxSteps = 64;
constexpr std::size_t MaxVertices = 8;

struct TSlot {
    TRegion Region;
    TBitmap Model;
};

enum TOp : std::uint8_t {
    opRect, opPolygon, opHugeRect, opUnion, opIntersect, opCopy, opMove, opManyRects,
    opCoversBounds, opEquality, opRead, opJoined, opKeptUnion, opClear, opCopyChanged, opUnitePolygon,
};

const char* const OpNames[] = {
    "rectangle", "polygon", "huge rectangle", "union", "intersection", "copy", "move", "many rectangles",
    "covers and bounds", "equality", "read", "joined rectangles", "kept union", "clear",
    "copy changed", "polygon united",
};

// A coordinate of the model's square, its edges included.
std::int32_t Coordinate(TFuzzInput& in) { return Lo + static_cast<std::int32_t>(in.Below(Side + 1)); }

std::int32_t HugeCoordinate(TFuzzInput& in) {
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t L = TRegion::PolygonLimit;
    switch (in.Byte() % 4) {
        case 0: return in.I32();
        case 1: {
            const std::int32_t far[] = {Min, Min + 1, -L - 1, -L, -L + 1, L - 1, L, L + 1, Max - 1, Max};
            return far[in.Below(10)];
        }
        case 2: return Coordinate(in) * (1 + static_cast<std::int32_t>(in.U16()));
        default: return Coordinate(in);
    }
}

TRect Rect(TFuzzInput& in) {  // sometimes empty or inverted
    const std::int32_t l = Coordinate(in), t = Coordinate(in);
    return {l, t, Coordinate(in), Coordinate(in)};
}

std::vector<TPoint> Polygon(TFuzzInput& in) {
    std::vector<TPoint> points(in.Below(MaxVertices + 1));  // counts below 3 included
    for (TPoint& p : points) {
        p.X = Coordinate(in);
        p.Y = Coordinate(in);
    }
    return points;
}

TRegion FromRect(const TRect& r) { return TRegion::FromRect(r.Left, r.Top, r.Right, r.Bottom); }

TRegion FromPolygon(const std::vector<TPoint>& p) {
    return TRegion::FromPolygon(p.data(), static_cast<std::int32_t>(p.size()));
}

std::vector<TRect> List(const TRegion& r) { return {r.Rects().begin(), r.Rects().end()}; }

// The region's rectangles paint the model, in the banded form.
std::string Compare(const TRegion& region, const TBitmap& expected) {
    std::string fault;
    const TBitmap painted = model::PaintRegion(region, &fault);
    if (!fault.empty()) return fault;
    if (painted != expected)
        return "the pixels differ from the model; region:\n" + model::Show(painted) + "model:\n" +
               model::Show(expected);
    return model::BandingFault(region);
}

// The joined rectangles paint the same pixels, no more of them than the
// banded ones, and every row of each is a whole run of the region's row.
std::string JoinedFault(const TRegion& region, const TBitmap& expected) {
    const std::vector<TRect> joined = region.JoinedRects();
    if (joined.size() > region.Rects().size()) return "more joined rectangles than banded ones";
    std::string fault;
    const TBitmap painted = model::PaintRects(joined, &fault);
    if (!fault.empty()) return "joined: " + fault;
    if (painted != expected) return "the joined rectangles differ from the model";
    for (const TRect& q : joined)
        for (std::int32_t y = q.Top; y < q.Bottom; ++y)
            if ((q.Left > Lo && expected.At(q.Left - 1, y)) || (q.Right < Hi && expected.At(q.Right, y)))
                return "a row of joined rectangle " + model::ShowRect(q) + " is not a whole run";
    return "";
}

// The kept union of the first used slots (those in mask; the others passed
// as null) against uniting them one by one.
std::string KeptUnionFault(TRegionUnion& kept, std::vector<TSlot>& slots, std::uint32_t mask,
                           std::size_t used) {
    std::vector<const TRegion*> inputs;
    for (std::size_t k = 0; k < used; ++k) inputs.push_back((mask >> k) & 1 ? &slots[k].Region : nullptr);
    const TRegion& got = kept.Of(inputs);
    TRegion want;
    TBitmap wantModel;
    for (std::size_t k = 0; k < used; ++k)
        if ((mask >> k) & 1) {
            want.Union(slots[k].Region);
            wantModel |= slots[k].Model;
        }
    if (List(got) != List(want)) return "the kept union differs from the union one by one";
    return Compare(got, wantModel);
}

class TProgram {
public:
    explicit TProgram(TBytes input) : In(input), Slot(Slots), Kept(Slots) {}

    std::string Run() {
        for (int step = 0; step < MaxSteps && !In.Empty(); ++step) {
            const std::uint8_t code = In.Byte();
            const auto op = static_cast<TOp>(code & 15);
            const std::string fault = Step(op, (code >> 4) & 7, In.Below(Slots));
            if (!fault.empty())
                return "step " + std::to_string(step) + " (" + OpNames[op] + "): " + fault;
        }
        for (std::size_t k = 0; k < Slots; ++k) {
            const std::string fault = Compare(Slot[k].Region, Slot[k].Model);
            if (!fault.empty()) return "slot " + std::to_string(k) + " at the end: " + fault;
        }
        return KeptUnionFault(Kept, Slot, 0xFF, Slots);
    }

private:
    TFuzzInput In;
    std::vector<TSlot> Slot;
    TRegionUnion Kept;

    std::string Step(TOp op, std::size_t i, std::size_t j) {
        TSlot& a = Slot[i];
        TSlot& b = Slot[j];
        switch (op) {
            case opRect: {
                const TRect r = Rect(In);
                a = {FromRect(r), model::ModelRect(r)};
                return "";
            }
            case opPolygon: {
                const std::vector<TPoint> p = Polygon(In);
                a = {FromPolygon(p), model::ModelPolygon(p)};
                return "";
            }
            case opHugeRect: return Huge(a);
            case opUnion:
                a.Region.Union(b.Region);
                a.Model |= b.Model;
                return "";
            case opIntersect:
                a.Region.Intersect(b.Region);
                a.Model &= b.Model;
                return "";
            case opCopy:
                a = b;
                return "";
            case opMove: return Move(i, j);
            case opManyRects:
                for (std::uint32_t n = In.Below(8) + 1; n > 0; --n) {
                    const TRect r = Rect(In);
                    a.Region.Union(FromRect(r));
                    a.Model |= model::ModelRect(r);
                }
                return "";
            case opCoversBounds: return CoversBounds(a);
            case opEquality:
                if ((a.Region == b.Region) != (a.Model == b.Model)) return "equality disagrees with the model";
                if (!(a.Region == a.Region)) return "a region differs from itself";
                return "";
            case opRead: return Compare(a.Region, a.Model);
            case opJoined: return JoinedFault(a.Region, a.Model);
            case opKeptUnion: {
                const std::uint32_t mask = In.Byte();
                return KeptUnionFault(Kept, Slot, mask, In.Below(Slots + 1));
            }
            case opClear:
                a = {};
                return "";
            case opCopyChanged: return CopyChanged(a, b);
            case opUnitePolygon: {
                const std::vector<TPoint> p = Polygon(In);
                a.Region.Union(FromPolygon(p));
                a.Model |= model::ModelPolygon(p);
                return "";
            }
        }
        return "";
    }

    // A rectangle with any 32-bit corners, clipped to the model's square.
    // (Polygons with any vertices have a target of their own: one near the
    // size limit has a hundred thousand bands.)
    std::string Huge(TSlot& a) {
        const TRect r{HugeCoordinate(In), HugeCoordinate(In), HugeCoordinate(In), HugeCoordinate(In)};
        a.Region = FromRect(r);
        a.Model = model::ModelRect(r);
        a.Region.Intersect(TRegion::FromRect(Lo, Lo, Hi, Hi));
        return "";
    }

    std::string Move(std::size_t i, std::size_t j) {
        TSlot& a = Slot[i];
        TSlot& b = Slot[j];
        if (i == j) {
            TRegion moved(std::move(a.Region));
            if (!a.Region.IsEmpty() || !a.Region.Rects().empty()) return "a region moved from is not empty";
            a.Region = std::move(moved);
            return "";
        }
        a.Region = std::move(b.Region);
        a.Model = b.Model;
        b.Model = {};
        if (!b.Region.IsEmpty() || !b.Region.Rects().empty()) return "a region moved from is not empty";
        return "";
    }

    std::string CoversBounds(const TSlot& a) {
        const TRect q = Rect(In);
        if (a.Region.Covers(q) != model::ModelCovers(a.Model, q))
            return "covers of " + model::ShowRect(q) + " disagrees with the model";
        if (!(a.Region.Bounds() == model::ModelBounds(a.Model)))
            return "bounds " + model::ShowRect(a.Region.Bounds()) + ", the model's " +
                   model::ShowRect(model::ModelBounds(a.Model));
        if (a.Region.IsEmpty() != (a.Model == TBitmap{})) return "IsEmpty disagrees with the model";
        return "";
    }

    // A copy changed on its own leaves the original as it was.
    std::string CopyChanged(TSlot& a, TSlot& b) {
        const TRect r = Rect(In);
        TRegion copy = a.Region;
        TBitmap copyModel = a.Model;
        copy.Union(FromRect(r));
        copyModel |= model::ModelRect(r);
        const std::string fault = Compare(a.Region, a.Model);
        if (!fault.empty()) return "the original changed with its copy: " + fault;
        b = {std::move(copy), copyModel};
        return "";
    }
};

}  // namespace

std::string CheckRegion(TBytes input) { return TProgram(input).Run(); }

}  // namespace lumenface::fuzz
