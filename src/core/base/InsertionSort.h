// Insertion sort for the short, nearly sorted lists of the scan loops (active
// edges from one subrow to the next), where it beats a general sort: an
// element already in place costs one comparison.
#pragma once

#include <iterator>
#include <utility>

namespace lumenface {

template <typename It, typename Less>
void InsertionSort(It first, It last, Less less) {
    if (first == last) return;
    for (It k = std::next(first); k != last; ++k) {
        if (!less(*k, *std::prev(k))) continue;
        auto moving = std::move(*k);
        It q = k;
        do {
            *q = std::move(*std::prev(q));
            --q;
        } while (q != first && less(moving, *std::prev(q)));
        *q = std::move(moving);
    }
}

}  // namespace lumenface
