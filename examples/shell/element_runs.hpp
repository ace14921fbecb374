// Runs of consecutive elements of a block, as the library's block
// routines take them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace shell {

// Calls visit(first, n, elements) for each run first .. first + n - 1 of
// at most size of the elements 0 .. total - 1, elements[0 .. n-1] holding
// their indices.
template <typename Visit>
void for_each_run(std::size_t total, std::size_t size, Visit visit) {
  std::vector<std::size_t> elements;
  for (std::size_t first = 0; first < total; first += size) {
    const std::size_t n = std::min(size, total - first);
    elements.resize(n);
    for (std::size_t e = 0; e < n; ++e) elements[e] = first + e;
    visit(first, n, static_cast<const std::size_t *>(elements.data()));
  }
}

}  // namespace shell
