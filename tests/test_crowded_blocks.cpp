// Blocks whose size puts the columns of a block array into few cache sets
// (a multiple of 256 or 512 elements) take other loops than small blocks:
// the node sums per coordinate a few nodes at a time, stored back in
// between, and ebimcl's strips through a local buffer. Those loops must
// give every element exactly the bits it gets in a block of one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/harness.hpp"
#include "tests/mapping_support.hpp"
#include "tests/surface_elements.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 256 crowds the node sums of elements with four or five nodes or more,
// 512 and 1024 those of nearly every element; 1032 crowds nothing.
const int kCrowdingSizes[] = {256, 512, 1024, 1032};

// Entries of element e (0-based) of a block array of nel elements that
// differ from those of the same element computed alone.
template <typename T>
int mismatches(const std::vector<T> &block, int nel, int e, const std::vector<T> &alone) {
  if (block.size() != alone.size() * static_cast<std::size_t>(nel)) return 1 << 20;
  int differing = 0;
  for (std::size_t q = 0; q < alone.size(); ++q) {
    const T a = block[static_cast<std::size_t>(e) + q * static_cast<std::size_t>(nel)];
    if constexpr (sizeof(T) == sizeof(double))
      differing += !same_bits(a, alone[q]);
    else
      differing += a != alone[q];
  }
  return differing;
}

TEST(CrowdedBlocks, MappingGivesEveryElementItsBitsAlone) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const ElementTable &t : mapping_tables()) {
    for (int nel : kCrowdingSizes) {
      SCOPED_TRACE(t.name + ", block of " + std::to_string(nel));
      Coordinates coor(nel, t.nnode);
      for (int e = 1; e <= nel; ++e)
        for (int k = 1; k <= t.nnode; ++k)
          for (int c = 1; c <= 3; ++c)
            coor.at(e, c, k) = (c <= t.ndim ? t.node(c, k) : 0.0) + 0.2 * unit(random) + e;
      coor.at(7, 1, t.nnode) = kNaN;
      for (int k = 1; k <= t.nnode; ++k)
        for (int c = 1; c <= 3; ++c) coor.at(nel - 1, c, k) = coor.at(nel - 1, c, 1);
      const Mapped block = map_block(coor, t.ndim, t.nnode, t.dnat, t.shp);
      int differing = 0;
      for (int e = 1; e <= nel; ++e) {
        const Mapped alone = map_block(coor.element(e), t.ndim, t.nnode, t.dnat, t.shp);
        differing += mismatches(block.jac, nel, e - 1, alone.jac) +
                     mismatches(block.det, nel, e - 1, alone.det) +
                     mismatches(block.dglob, nel, e - 1, alone.dglob) +
                     mismatches(block.pos, nel, e - 1, alone.pos);
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// The inputs of every surface routine for one block.
struct SurfaceInputs {
  int nel, nnode;
  std::vector<double> coor, vglob, fref, shp, dnat;
  std::vector<int> iflag;

  SurfaceInputs element(int e) const {
    return {1,
            nnode,
            element_of(coor, nel, e),
            element_of(vglob, nel, e),
            element_of(fref, nel, e),
            shp,
            dnat,
            {iflag[static_cast<std::size_t>(e)]}};
  }
};

struct SurfaceOutputs {
  std::vector<double> values;  // the routine's double results, one after the other
  std::vector<int> iflag;
};

using SurfaceCall = std::function<SurfaceOutputs(SurfaceInputs)>;

const int kLd = 2;

std::vector<double> outputs(std::size_t n) { return std::vector<double>(n, -7.0); }

// Each routine with the outputs it writes, as block arrays of nel elements.
struct NamedCall {
  const char *name;
  SurfaceCall call;
};

const std::vector<NamedCall> &surface_calls() {
  static const std::vector<NamedCall> calls = {
      {"ebicno",
       [](SurfaceInputs in) {
         auto vnor = outputs(3 * static_cast<std::size_t>(in.nel));
         ebicno(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), vnor.data());
         return SurfaceOutputs{vnor, {}};
       }},
      {"ebimno",
       [](SurfaceInputs in) {
         auto frame = outputs(9 * static_cast<std::size_t>(in.nel));
         ebimno(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), frame.data());
         return SurfaceOutputs{frame, {}};
       }},
      {"ebimrf",
       [](SurfaceInputs in) {
         auto frame = outputs(9 * static_cast<std::size_t>(in.nel));
         ebimrf(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), frame.data());
         return SurfaceOutputs{frame, {}};
       }},
      {"ebitno",
       [](SurfaceInputs in) {
         auto frame = outputs(9 * static_cast<std::size_t>(in.nel));
         ebitno(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), in.iflag.data(),
                frame.data());
         return SurfaceOutputs{frame, in.iflag};
       }},
      {"ebitrf",
       [](SurfaceInputs in) {
         auto frame = outputs(9 * static_cast<std::size_t>(in.nel));
         ebitrf(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), in.iflag.data(),
                frame.data());
         return SurfaceOutputs{frame, in.iflag};
       }},
      {"ebitri",
       [](SurfaceInputs in) {
         auto frame = outputs(9 * static_cast<std::size_t>(in.nel));
         ebitri(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), in.iflag.data(),
                in.fref.data(), frame.data());
         return SurfaceOutputs{frame, in.iflag};
       }},
      {"ebimcl",
       [](SurfaceInputs in) {
         auto frame = outputs(9 * static_cast<std::size_t>(in.nel));
         ebimrf(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), frame.data());
         auto vloc = outputs(in.vglob.size());
         ebimcl(&in.nel, &in.nnode, in.vglob.data(), frame.data(), vloc.data());
         return SurfaceOutputs{vloc, {}};
       }},
      {"ebimcl in place",
       [](SurfaceInputs in) {
         auto frame = outputs(9 * static_cast<std::size_t>(in.nel));
         ebimrf(&in.nel, &kLd, &in.nnode, in.coor.data(), in.dnat.data(), frame.data());
         ebimcl(&in.nel, &in.nnode, in.vglob.data(), frame.data(), in.vglob.data());
         return SurfaceOutputs{in.vglob, {}};
       }},
      {"ebib3r",
       [](SurfaceInputs in) {
         auto vunit = outputs(3 * static_cast<std::size_t>(in.nel));
         auto vlen = outputs(static_cast<std::size_t>(in.nel));
         ebib3r(&in.nel, &in.nnode, in.vglob.data(), in.shp.data(), vunit.data(), vlen.data());
         // vunit (nel, 3) and vlen (nel) side by side are one (nel, 4) array.
         vunit.insert(vunit.end(), vlen.begin(), vlen.end());
         return SurfaceOutputs{vunit, {}};
       }},
  };
  return calls;
}

// Random curved elements with a collapsed one, a NaN coordinate and flags
// set on entry; reference frames from a slightly moved geometry, two of
// them reversed; per-node vectors; shape weights with zeros among them.
SurfaceInputs surface_inputs(const SurfaceType &type, int nel, RandomSurfaces &random) {
  const auto p = random.point(type);
  SurfaceBlock b = random.block(type, nel);
  for (int j = 0; j < b.nnode; ++j) b.set(3, j, {0.5 * j, 0.25 * j, 0.0});
  b.at(nel - 2, 1, 0) = kNaN;
  SurfaceInputs in{nel, type.nnode, b.coor, std::vector<double>(b.coor.size()),
                   std::vector<double>(9 * static_cast<std::size_t>(nel)),
                   std::vector<double>(static_cast<std::size_t>(type.nnode)),
                   type.derivatives(p[0], p[1]), std::vector<int>(nel, 0)};
  for (double &v : in.vglob) v = random.uniform(-2.0, 2.0);
  for (int j = 0; j < type.nnode; ++j) in.shp[j] = j % 3 == 1 ? 0.0 : random.uniform(0.1, 1.0);
  for (int i = 0; i < nel; i += 5) in.iflag[i] = 1;
  SurfaceBlock moved = b;
  for (double &x : moved.coor) x *= 1.0001;
  std::vector<int> ignored(nel, 0);
  ebitrf(&moved.nel, &kLd, &moved.nnode, moved.coor.data(), in.dnat.data(), ignored.data(),
         in.fref.data());
  for (int i : {10, nel - 5})
    for (int m = 0; m < 3; ++m)
      for (int c = 0; c < 3; ++c) entry(in.fref, nel, i, c, m) *= -1.0;
  return in;
}

TEST(CrowdedBlocks, SurfaceRoutinesGiveEveryElementItsBitsAlone) {
  RandomSurfaces random(515);
  for (const SurfaceType &type : surface_types()) {
    for (int nel : kCrowdingSizes) {
      const SurfaceInputs in = surface_inputs(type, nel, random);
      for (const NamedCall &routine : surface_calls()) {
        SCOPED_TRACE(std::string(routine.name) + ", " + type.name + ", block of " +
                     std::to_string(nel));
        const SurfaceOutputs block = routine.call(in);
        int differing = 0;
        for (int e = 0; e < nel; ++e) {
          const SurfaceOutputs alone = routine.call(in.element(e));
          differing += mismatches(block.values, nel, e, alone.values) +
                       mismatches(block.iflag, nel, e, alone.iflag);
        }
        EXPECT_EQ(differing, 0);
      }
    }
  }
}

}  // namespace
