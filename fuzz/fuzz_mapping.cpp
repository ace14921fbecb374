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

// What the contract says each array holds.
struct Sizes {
  std::size_t coor, dnat, jac, det, dglob, shp, pos;
};

Sizes sizes_of(const Block &b) {
  const std::size_t nel = count(b.nel);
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
  const Sizes s = sizes_of(b);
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

struct Result {
  std::vector<double> jac, det, dglob, pos;
};

Result run(const Block &b) {
  const Sizes s = sizes_of(b);
  Exact<int> nel(1), ndim(1), nnode(1), nfun(1);
  nel[0] = b.nel;
  ndim[0] = b.ndim;
  nnode[0] = b.nnode;
  nfun[0] = b.nfun;
  Exact<double> coor(s.coor), dnat(s.dnat), jac(s.jac), det(s.det), dglob(s.dglob),
      shp(s.shp), pos(s.pos);
  coor.fill_from(b.coor);
  dnat.fill_from(b.dnat);
  shp.fill_from(b.shp);
  // Inputs of ebuinj; what the others must overwrite (or leave) otherwise.
  jac.fill_from(b.jac);
  det.fill(-7.0);
  dglob.fill(-7.0);
  pos.fill(-7.0);
  switch (b.routine) {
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
  return Result{jac.copy(), det.copy(), dglob.copy(), pos.copy()};
}

// Element e of a block array (nel, rest...) as an array of its own.
std::vector<double> element_of(const std::vector<double> &block, int nel, int e) {
  std::vector<double> out;
  for (std::size_t q = static_cast<std::size_t>(e); q < block.size(); q += nel)
    out.push_back(block[q]);
  return out;
}

void check_same(const std::vector<double> &block, int nel, int e,
                const std::vector<double> &alone, const char *what) {
  const std::vector<double> mine = element_of(block, nel, e);
  ZUNVEK_FUZZ_REQUIRE(mine.size() == alone.size(), what);
  for (std::size_t q = 0; q < mine.size(); ++q)
    ZUNVEK_FUZZ_REQUIRE(same_value(mine[q], alone[q]), what);
}

// Whether element e's Jacobian is built from a non-finite value: one of the
// coordinates it reads, or (ebuinj) one of its entries.
bool reads_non_finite(const Block &b, int e) {
  if (b.routine == kInj) {
    const auto entries = element_of(b.jac, b.nel, e);
    return !all_finite(entries.data(), entries.size());
  }
  for (int k = 0; k < b.nnode; ++k)
    for (int c = 0; c < b.ndim; ++c)
      if (!std::isfinite(b.coor[e + static_cast<std::size_t>(c) * b.nel +
                                static_cast<std::size_t>(k) * 3 * b.nel]))
        return true;
  return false;
}

}  // namespace
}  // namespace zunvek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace zunvek::fuzz;
  FuzzedDataProvider in(data, size);
  const Block b = decode(in);
  const Result block = run(b);
  if (b.nel < 1) return 0;

  const bool inverts = b.routine == kInj || b.routine == kJac || b.routine == kDnx;
  const bool small = b.ndim >= 1 && b.ndim <= 3;
  // ebuja0 and ebujac read only three coordinates per node.
  const bool assembles = b.routine == kInj || b.ndim <= 3;
  const bool finite_dnat = all_finite(b.dnat.data(), b.dnat.size());
  for (int e = 0; e < b.nel; ++e) {
    Block one = b;
    one.nel = 1;
    one.coor = element_of(b.coor, b.nel, e);
    one.jac = element_of(b.jac, b.nel, e);
    const Result alone = run(one);
    check_same(block.jac, b.nel, e, alone.jac, "an element's inverse depends on its block");
    check_same(block.det, b.nel, e, alone.det, "an element's determinant depends on its block");
    check_same(block.dglob, b.nel, e, alone.dglob, "an element's derivatives depend on its block");
    check_same(block.pos, b.nel, e, alone.pos, "an element's position depends on its block");

    if (!inverts || !small || !assembles) continue;
    const double det = block.det[static_cast<std::size_t>(e)];
    const auto inverse = element_of(block.jac, b.nel, e);
    if (det == 0.0) {
      for (double v : inverse)
        ZUNVEK_FUZZ_REQUIRE(v == 0.0 && !std::signbit(v), "a singular element with a nonzero inverse");
      if (b.routine == kDnx && finite_dnat) {
        const auto dglob = element_of(block.dglob, b.nel, e);
        ZUNVEK_FUZZ_REQUIRE(all_zero(dglob.data(), dglob.size()),
                            "a singular element with nonzero global derivatives");
      }
    } else {
      ZUNVEK_FUZZ_REQUIRE(std::isfinite(det) && std::fabs(det) > 1e-40,
                          "a determinant reported regular that is not");
      ZUNVEK_FUZZ_REQUIRE(!reads_non_finite(b, e), "a NaN or infinite element reported regular");
    }
  }
  return 0;
}
