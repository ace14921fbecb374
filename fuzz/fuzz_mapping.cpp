// Fuzz target: the mapping routines ebuja0, ebuinj, ebujac, ebudnx and ebux
// on random blocks. The bytes choose the routine, nel, ndim, nnode and nfun
// (out-of-range values included) and every coordinate, derivative and
// matrix entry; each array is allocated to exactly the extent its contract
// gives, so that a routine reading or writing past it is caught.
//
// Beyond memory safety it checks what a caller relies on: every element of
// a block gets the bits it gets alone (nel = 1); a zero determinant comes
// with an all-zero inverse (and zero global derivatives); a nonzero one is
// finite and above the singularity threshold; and an element with a NaN or
// an infinite entry is never regular.
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "zunvek_elem.h"

namespace zunvek::fuzz {
namespace {

enum Routine { kJa0, kInj, kJac, kDnx, kUx, kRoutines };

struct Block {
  int routine = 0;
  int nel = 0, ndim = 0, nnode = 0, nfun = 0;
  std::vector<double> coor, dnat, jac, shp;
};

// What the contract says each array holds, for a block of nel elements.
struct Sizes {
  std::size_t coor, dnat, jac, det, dglob, shp, pos;
};

Sizes sizes_of(const Block &b, int nel_value) {
  const std::size_t nel = count(nel_value);
  const std::size_t ndim = count(b.ndim);
  const std::size_t nnode = count(b.nnode);
  const std::size_t nfun = count(b.nfun);
  Sizes s{};
  s.coor = nel * 3 * nnode;
  s.dnat = ndim * (b.routine == kDnx ? std::max(nnode, nfun) : nnode);
  s.jac = nel * ndim * ndim;
  s.det = nel;
  s.dglob = nel * ndim * nfun;
  s.shp = nnode;
  s.pos = 3 * nel;
  return s;
}

Block decode(FuzzedDataProvider &in) {
  Block b;
  b.routine = in.ConsumeIntegralInRange<int>(0, kRoutines - 1);
  b.nel = in.ConsumeIntegralInRange<int>(-2, 19);
  b.ndim = in.ConsumeIntegralInRange<int>(-1, 10);
  b.nnode = in.ConsumeIntegralInRange<int>(-1, 27);
  b.nfun = in.ConsumeIntegralInRange<int>(-1, 30);
  const Sizes s = sizes_of(b, b.nel);
  b.coor.resize(s.coor);
  // Element by element: ordinary, collapsed onto one point, or anything.
  const std::size_t nel = count(b.nel);
  for (std::size_t e = 0; e < nel; ++e) {
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);
    const double point = coordinate(in);
    for (std::size_t q = e; q < s.coor; q += nel)
      b.coor[q] = kind == 0 ? point : coordinate(in);
  }
  b.dnat.resize(s.dnat);
  for (double &d : b.dnat) d = coordinate(in);
  b.jac.resize(s.jac);
  for (double &j : b.jac) j = coordinate(in);
  b.shp.resize(s.shp);
  for (double &w : b.shp) w = coordinate(in);
  return b;
}

// The arguments of one call on a block of nel elements, each array
// allocated to exactly its extent. The arrays of the block and those of a
// single element are allocated once per input; every element's call
// reuses the latter.
struct Call {
  Exact<int> nel{1}, ndim{1}, nnode{1}, nfun{1};
  Exact<double> coor, dnat, jac, det, dglob, shp, pos;

  Call(const Block &b, int nel_value, const Sizes &s)
      : coor(s.coor), dnat(s.dnat), jac(s.jac), det(s.det), dglob(s.dglob), shp(s.shp),
        pos(s.pos) {
    nel[0] = nel_value;
    ndim[0] = b.ndim;
    nnode[0] = b.nnode;
    nfun[0] = b.nfun;
    dnat.fill_from(b.dnat);
    shp.fill_from(b.shp);
  }

  // jac holds the inputs of ebuinj, and what the other routines must
  // overwrite (or leave); the other outputs start as -7.
  void run(int routine) {
    det.fill(-7.0);
    dglob.fill(-7.0);
    pos.fill(-7.0);
    switch (routine) {
      case kJa0: ebuja0(nel.data(), ndim.data(), nnode.data(), coor.data(), dnat.data(), jac.data()); break;
      case kInj: ebuinj(nel.data(), ndim.data(), jac.data(), det.data()); break;
      case kJac:
        ebujac(nel.data(), ndim.data(), nnode.data(), coor.data(), dnat.data(), jac.data(), det.data());
        break;
      case kDnx:
        ebudnx(nel.data(), ndim.data(), nnode.data(), nfun.data(), coor.data(), dnat.data(),
               dglob.data(), jac.data(), det.data());
        break;
      default: ebux(nel.data(), nnode.data(), coor.data(), shp.data(), pos.data()); break;
    }
  }
};

Call call_of(const Block &b, int nel) { return Call(b, nel, sizes_of(b, nel)); }

// Whether element e's block results are the ones it gets alone.
void check_same(const Exact<double> &block, std::size_t nel, std::size_t e,
                const Exact<double> &alone, const char *what) {
  ZUNVEK_FUZZ_REQUIRE(block.size() == nel * alone.size(), what);
  ZUNVEK_FUZZ_REQUIRE(same_element(block.data(), nel, e, alone.data(), alone.size()), what);
}

// Whether element e's Jacobian is built from a non-finite value: one of the
// coordinates it reads, or (ebuinj) one of its entries.
bool reads_non_finite(const Block &b, int e) {
  const std::size_t nel = static_cast<std::size_t>(b.nel);
  if (b.routine == kInj) {
    for (std::size_t q = static_cast<std::size_t>(e); q < b.jac.size(); q += nel)
      if (!std::isfinite(b.jac[q])) return true;
    return false;
  }
  for (int k = 0; k < b.nnode; ++k)
    for (int c = 0; c < b.ndim; ++c)
      if (!std::isfinite(b.coor[e + static_cast<std::size_t>(c) * nel +
                                static_cast<std::size_t>(k) * 3 * nel]))
        return true;
  return false;
}

}  // namespace
}  // namespace zunvek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace zunvek::fuzz;
  FuzzedDataProvider in(data, size);
  const Block b = decode(in);
  Call block = call_of(b, b.nel);
  block.coor.fill_from(b.coor);
  block.jac.fill_from(b.jac);
  block.run(b.routine);
  if (b.nel < 1) return 0;

  const bool inverts = b.routine == kInj || b.routine == kJac || b.routine == kDnx;
  const bool small = b.ndim >= 1 && b.ndim <= 3;
  // ebuja0 and ebujac read only three coordinates per node.
  const bool assembles = b.routine == kInj || b.ndim <= 3;
  const bool finite_dnat = all_finite(b.dnat.data(), b.dnat.size());
  const std::size_t nel = static_cast<std::size_t>(b.nel);
  Call alone = call_of(b, 1);
  for (int e = 0; e < b.nel; ++e) {
    const std::size_t i = static_cast<std::size_t>(e);
    gather_element(b.coor.data(), nel, i, alone.coor.data(), alone.coor.size());
    gather_element(b.jac.data(), nel, i, alone.jac.data(), alone.jac.size());
    alone.run(b.routine);
    check_same(block.jac, nel, i, alone.jac, "an element's inverse depends on its block");
    check_same(block.det, nel, i, alone.det, "an element's determinant depends on its block");
    check_same(block.dglob, nel, i, alone.dglob, "an element's derivatives depend on its block");
    check_same(block.pos, nel, i, alone.pos, "an element's position depends on its block");

    if (!inverts || !small || !assembles) continue;
    // The element's results alone are its results in the block.
    const double det = alone.det[0];
    if (det == 0.0) {
      for (std::size_t q = 0; q < alone.jac.size(); ++q) {
        const double v = alone.jac[q];
        ZUNVEK_FUZZ_REQUIRE(v == 0.0 && !std::signbit(v), "a singular element with a nonzero inverse");
      }
      if (b.routine == kDnx && finite_dnat)
        ZUNVEK_FUZZ_REQUIRE(all_zero(alone.dglob.data(), alone.dglob.size()),
                            "a singular element with nonzero global derivatives");
    } else {
      ZUNVEK_FUZZ_REQUIRE(std::isfinite(det) && std::fabs(det) > 1e-40,
                          "a determinant reported regular that is not");
      ZUNVEK_FUZZ_REQUIRE(!reads_non_finite(b, e), "a NaN or infinite element reported regular");
    }
  }
  return 0;
}
