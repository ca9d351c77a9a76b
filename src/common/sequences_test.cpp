/*
 * Runs both in-place algorithms over tables of small inputs, each on a copy because the cases are
 * const, and compares sorted results as whole pairs, so equal keys that changed places would fail.
 */
#include "common/sequences.h"

#include <gtest/gtest.h>

#include <span>
#include <utility>
#include <vector>

namespace kageo {
namespace {

using Item = std::pair<int, char>;  // sorted by first; second shows the order

TEST(InsertionSort, StableAndStrict) {
  struct Case {
    const char* name;
    std::vector<Item> in;
    std::vector<Item> want;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one item", {{1, 'a'}}, {{1, 'a'}}},
      {"reversed", {{3, 'a'}, {2, 'b'}, {1, 'c'}}, {{1, 'c'}, {2, 'b'}, {3, 'a'}}},
      {"equal keys keep their order",
       {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}},
       {{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Item> items = c.in;
    InsertionSort(std::span<Item>(items),
                  [](const Item& item, const Item& earlier) { return item.first < earlier.first; });
    EXPECT_EQ(c.want, items);
  }
}

TEST(RemoveLaterDuplicates, ComparesWithTheKeptItemsOnly) {
  struct Case {
    const char* name;
    std::vector<int> in;
    std::vector<int> want;
  };
  // Duplicates: closer than 3 to a kept item.
  const Case cases[] = {
      {"empty", {}, {}},
      {"later items go, the first stays", {5, 6, 4}, {5}},
      {"not transitive: 8 is near only the removed 6", {4, 6, 8}, {4, 8}},
      {"the item moved up is compared next", {0, 1, 1, 2, 9}, {0, 9}},
      {"order kept", {9, 0, 20, 10}, {9, 0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> items = c.in;
    // Both differences are tested so that the sign does not matter; a distance of exactly 3 is no
    // duplicate.
    std::size_t count = RemoveLaterDuplicates(std::span<int>(items), [](int kept, int item) {
      return kept - item < 3 && item - kept < 3;
    });
    // The span cannot shrink the vector, so leftovers past count must go: {0, 1, 1, 2, 9} becomes
    // 0, 9, 9, 9, 9 with count 2.
    items.resize(count);
    EXPECT_EQ(c.want, items);
  }
}

}  // namespace
}  // namespace kageo
