// A block gives exactly the bits its elements give one at a time, whatever
// its size (vector pairs and the odd element left over included), with
// singular, degenerate and non-finite elements mixed in.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/harness.hpp"
#include "tests/mapping_support.hpp"

namespace {

using namespace zunvek::testing;

const int kBlockSizes[] = {1, 3, 16, 17, 33, 100};

// Distorted elements: a random linear map of the reference nodes plus a
// random shift of every node. Some elements are broken on purpose: all
// nodes at one point, a NaN coordinate, a tiny element (singular in 3D,
// det ~1e-45) and a huge one (det overflows in 3D).
Coordinates distorted_block(const ElementTable &t, int nel, std::mt19937 &random) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  Coordinates coor(nel, t.nnode);
  for (int e = 1; e <= nel; ++e) {
    double a[3][3];
    for (auto &row : a)
      for (double &v : row) v = 0.4 * unit(random);
    for (int c = 0; c < 3; ++c) a[c][c] += 1.5;
    double scale = 1.0;
    if (e % 19 == 11) scale = 1e-15;
    if (e % 23 == 3) scale = 1e120;
    for (int k = 1; k <= t.nnode; ++k)
      for (int c = 1; c <= 3; ++c) {
        double x = 0.15 * unit(random) + 3.0 * c;
        for (int i = 1; i <= t.ndim; ++i) x += a[c - 1][i - 1] * t.node(i, k);
        coor.at(e, c, k) = x * scale;
      }
    if (e % 13 == 5)
      for (int k = 1; k <= t.nnode; ++k)
        for (int c = 1; c <= 3; ++c) coor.at(e, c, k) = coor.at(e, c, 1);
    if (e % 17 == 8) coor.at(e, 1, t.nnode) = std::numeric_limits<double>::quiet_NaN();
  }
  return coor;
}

// Entry (e, q) of a block array with nel elements and entries per element.
bool same_entry(const std::vector<double> &block, int nel, int e,
                const std::vector<double> &alone, int q) {
  return same_bits(block[(e - 1) + static_cast<std::size_t>(q) * nel], alone[q]);
}

TEST(Blocks, MappingMatchesElementAtATime) {
  for (const ElementTable &t : mapping_tables()) {
    std::mt19937 random(77 + t.nnode);
    for (int nel : kBlockSizes) {
      SCOPED_TRACE(t.name + ", block of " + std::to_string(nel));
      const Coordinates coor = distorted_block(t, nel, random);
      const Mapped block = map_block(coor, t.ndim, t.nnode, t.dnat, t.shp);
      int mismatches = 0;
      for (int e = 1; e <= nel; ++e) {
        const Mapped alone = map_block(coor.element(e), t.ndim, t.nnode, t.dnat, t.shp);
        for (std::size_t q = 0; q < alone.jac.size(); ++q)
          mismatches += !same_entry(block.jac, nel, e, alone.jac, static_cast<int>(q));
        mismatches += !same_entry(block.det, nel, e, alone.det, 0);
        for (std::size_t q = 0; q < alone.dglob.size(); ++q)
          mismatches += !same_entry(block.dglob, nel, e, alone.dglob, static_cast<int>(q));
        for (int q = 0; q < 3; ++q) mismatches += !same_entry(block.pos, nel, e, alone.pos, q);
      }
      EXPECT_EQ(mismatches, 0);
      if (nel == 100 && t.ndim == 3) {
        // The broken elements come out singular: det 0, never NaN.
        for (int e : {5, 8, 11, 3}) EXPECT_TRUE(same_bits(block.det[e - 1], 0.0)) << e;
      }
    }
  }
}

TEST(Blocks, InversionMatchesElementAtATimeInEveryOrder) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int ndim = 1; ndim <= 9; ++ndim) {
    for (int nel : kBlockSizes) {
      SCOPED_TRACE("order " + std::to_string(ndim) + ", block of " + std::to_string(nel));
      const int entries = ndim * ndim;
      std::vector<double> jac(static_cast<std::size_t>(nel) * entries);
      for (double &v : jac) v = unit(random);
      for (int e = 1; e <= nel; ++e) {
        if (e % 4 == 0) {  // diagonally dominant, certainly regular
          for (int i = 1; i <= ndim; ++i) jac[block_at(nel, ndim, e, i, i)] += 2.0 * ndim;
        }
        if (e % 7 == 2) {  // singular: row 2 (row 1 for order 1) all zero
          for (int j = 1; j <= ndim; ++j) jac[block_at(nel, ndim, e, ndim > 1 ? 2 : 1, j)] = 0.0;
        }
        if (e % 11 == 6)  // all zero
          for (int q = 0; q < entries; ++q) jac[(e - 1) + static_cast<std::size_t>(q) * nel] = 0.0;
      }
      std::vector<double> block = jac, det(static_cast<std::size_t>(nel), -7.0);
      ebuinj(&nel, &ndim, block.data(), det.data());
      int mismatches = 0;
      for (int e = 1; e <= nel; ++e) {
        std::vector<double> alone(static_cast<std::size_t>(entries));
        for (int q = 0; q < entries; ++q) alone[q] = jac[(e - 1) + static_cast<std::size_t>(q) * nel];
        std::vector<double> alone_det(1, -7.0);
        const int one = 1;
        ebuinj(&one, &ndim, alone.data(), alone_det.data());
        for (int q = 0; q < entries; ++q) mismatches += !same_entry(block, nel, e, alone, q);
        mismatches += !same_entry(det, nel, e, alone_det, 0);
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

}  // namespace
