/*
 * Keeps a list of boxes that together cover everything added. Add folds a new box into the held
 * ones it may merge with, and Widen and MoveInto go through Add too, so no two held boxes could
 * still merge. The order of the list means nothing.
 */
#include "DrawnArea.h"

#include <algorithm>
#include <limits>

namespace lumenface {
namespace {

// Each side widens to double before the subtraction, so a box spanning the whole 32-bit range does
// not overflow.
double Area(const TRect& r) { return (double(r.Right) - r.Left) * (double(r.Bottom) - r.Top); }

TRect Bounding(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Overlapping or sharing an edge or corner, and no larger together than
// apart (the areas are a size test only, so doubles serve).
bool Merge(const TRect& a, const TRect& b) {
    const bool touch =
        a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
    // Two 10 by 10 boxes side by side merge (200 against 200); meeting only at a corner they stay
    // apart (400 against 200).
    return touch && Area(Bounding(a, b)) <= Area(a) + Area(b);
}

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TRect ClampedBox(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    return {Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
}

TRect Grown(const TRect& box, std::int32_t by) {
    return ClampedBox(std::int64_t{box.Left} - by, std::int64_t{box.Top} - by,
                      std::int64_t{box.Right} + by, std::int64_t{box.Bottom} + by);
}

void TDrawnArea::Add(const TRect& box) {
    if (box.Left >= box.Right || box.Top >= box.Bottom) return;
    TRect merged = box;
    // Absorbing one box can make the result touch another held before it.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < Held.size();) {
            if (!Merge(Held[i], merged)) {
                ++i;
                continue;
            }
            merged = Bounding(merged, Held[i]);
            // The last box fills the gap and i stays put, so that box is tested next.
            Held[i] = Held.back();
            Held.pop_back();
            grew = true;
        }
    }
    Held.push_back(merged);
}

void TDrawnArea::Widen(std::int32_t by) {
    if (by <= 0 || Held.empty()) return;
    std::vector<TRect> boxes;
    // Add refills Held, so the loop must walk a separate list.
    boxes.swap(Held);
    for (const TRect& b : boxes) Add(Grown(b, by));
}

void TDrawnArea::MoveInto(TDrawnArea& into) {
    // into must be another object, because Add changes the list it is called on.
    for (const TRect& b : Held) into.Add(b);
    Held.clear();
}

}  // namespace lumenface
