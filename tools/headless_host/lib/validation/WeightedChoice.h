// A choice among the entries of a table by weight, made from one value of a
// byte stream: each entry takes `weight` consecutive values of the roll, in
// the order of the table. A table whose weights sum to 256 is chosen from by
// a byte as it is; any other from the byte modulo the sum (N entries of
// weight 1: the byte modulo N).
#pragma once
#include <cstddef>

namespace ffglhost {

template <typename Call>
struct WeightedCall {
  unsigned weight;
  Call call;
};

template <typename Entry, size_t N>
constexpr unsigned TotalWeight(const Entry (&table)[N]) {
  unsigned total = 0;
  for (const Entry& entry : table) total += entry.weight;
  return total;
}

// The entry whose run of values holds `roll` modulo the table's total weight.
template <typename Entry, size_t N>
constexpr const Entry& ChooseWeighted(const Entry (&table)[N], unsigned roll) {
  unsigned at = roll % TotalWeight(table);
  for (const Entry& entry : table) {
    if (at < entry.weight) return entry;
    at -= entry.weight;
  }
  return table[N - 1];  // not reached: `at` is below the total
}

}  // namespace ffglhost
