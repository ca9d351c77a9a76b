// Small in-place algorithms over the fixed tables of the region and the
// clippers; each caller states its own ordering or closeness rule.
#ifndef KAGEO_COMMON_SEQUENCES_H_
#define KAGEO_COMMON_SEQUENCES_H_

#include <cstddef>
#include <span>

namespace kageo {

// Sorts stably by insertion: an item moves down only past earlier items that
// it strictly precedes, isBefore(item, earlier) true; equal items keep their order.
template <typename T, typename IsBefore>
void InsertionSort(std::span<T> items, IsBefore isBefore) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    T item = items[i];
    std::size_t j = i;
    while (j > 0 && isBefore(item, items[j - 1])) {
      items[j] = items[j - 1];
      --j;
    }
    items[j] = item;
  }
}

// Removes every item that isDuplicate(kept, item) marks as a duplicate of an
// earlier kept item, keeping the order of the rest, and returns the new
// count. Each kept item is compared with every later one that is still
// there, so the rule need not be transitive: of a run of close items the
// first stays, and an item close only to a removed one stays too.
template <typename T, typename IsDuplicate>
std::size_t RemoveLaterDuplicates(std::span<T> items, IsDuplicate isDuplicate) {
  std::size_t count = items.size();
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::size_t j = i + 1;
    while (j < count) {
      if (isDuplicate(items[i], items[j])) {
        for (std::size_t k = j; k + 1 < count; ++k) items[k] = items[k + 1];
        --count;
        // The item that moved into position j is compared with item i next.
      } else {
        ++j;
      }
    }
  }
  return count;
}

}  // namespace kageo

#endif  // KAGEO_COMMON_SEQUENCES_H_
