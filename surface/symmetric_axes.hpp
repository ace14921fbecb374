// The two middle passes that turn unit tangents in columns 1 and 2 into the
// symmetric in-plane axes: bisector and difference, then their half sum and
// half difference. Shared by the plain and the flagged frame routines; the
// latter skip flagged elements, so each pass takes the elements it works on
// as a predicate on the element index.
#pragma once

#include "surface/block.hpp"

namespace zunvek::surface {

// Every element of the block.
struct AllElements {
  bool operator()(Index) const noexcept { return true; }
};

// (column 1, column 2) := (column 1 + column 2, column 1 - column 2).
template <typename Selected>
void sum_and_difference(Index n, double *frame, Selected selected) noexcept {
  const Column a = column(frame, n, 0);
  const Column b = column(frame, n, 1);
  for (Index i = 0; i < n; ++i) {
    if (!selected(i)) continue;
    const Vec3 u = a.get(i);
    const Vec3 v = b.get(i);
    a.set(i, {u.x + v.x, u.y + v.y, u.z + v.z});
    b.set(i, {u.x - v.x, u.y - v.y, u.z - v.z});
  }
}

// (column 1, column 2) := ((column 1 + column 2) * 0.5,
//                          (column 1 - column 2) * 0.5).
template <typename Selected>
void halved_sum_and_difference(Index n, double *frame,
                               Selected selected) noexcept {
  const Column a = column(frame, n, 0);
  const Column b = column(frame, n, 1);
  for (Index i = 0; i < n; ++i) {
    if (!selected(i)) continue;
    const Vec3 u = a.get(i);
    const Vec3 v = b.get(i);
    a.set(i, {(u.x + v.x) * 0.5, (u.y + v.y) * 0.5, (u.z + v.z) * 0.5});
    b.set(i, {(u.x - v.x) * 0.5, (u.y - v.y) * 0.5, (u.z - v.z) * 0.5});
  }
}

}  // namespace zunvek::surface
