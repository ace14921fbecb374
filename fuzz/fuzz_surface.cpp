// Fuzz target: the surface routines ebicno, ebimno, ebimrf, ebimcl,
// ebitno, ebitrf, ebitri and ebib3r on random blocks. The bytes choose the
// routine, nel, ldder, nnode, the coordinates (collapsed, NaN and infinite
// ones included), the derivative table, the flags on entry, the reference
// frames and the per-node vectors and weights; each array is allocated to
// exactly the extent its contract gives.
//
// Beyond memory safety it checks what a caller relies on: every element of
// a block gets the bits it gets alone; no normal, frame or unit vector is
// ever NaN or infinite (a degenerate element shows as zeros, and as a flag
// where the routine flags); flags are only ever set (ebitrf: cleared first)
// and a flagged element has the zeros its routine promises.
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "zunvek_elem.h"

namespace zunvek::fuzz {
namespace {

enum Routine { kIcno, kImno, kImrf, kImcl, kItno, kItrf, kItri, kIb3r, kRoutines };

struct Block {
  int routine = 0;
  int nel = 0, ldder = 2, nnode = 0;
  bool in_place = false;  // ebimcl with vloc = vglob
  std::vector<double> coor, dnat, fref, vglob, shp, frame_in;
  std::vector<int> iflag;
  bool sane_fref = true;  // unit (or zero) normals and moderate axes
};

struct Sizes {
  std::size_t coor, dnat, nel3, nel9, nel, shp;
};

Sizes sizes_of(const Block &b, int nel_value) {
  const std::size_t nel = count(nel_value);
  const std::size_t nnode = count(b.nnode);
  return Sizes{nel * 3 * nnode, static_cast<std::size_t>(b.ldder) * nnode, 3 * nel,
               9 * nel, nel, nnode};
}

Block decode(FuzzedDataProvider &in) {
  Block b;
  b.routine = in.ConsumeIntegralInRange<int>(0, kRoutines - 1);
  b.nel = in.ConsumeIntegralInRange<int>(-2, 19);
  b.ldder = in.ConsumeIntegralInRange<int>(2, 4);
  b.nnode = in.ConsumeIntegralInRange<int>(-1, 27);
  b.in_place = in.ConsumeBool();
  const Sizes s = sizes_of(b, b.nel);
  const std::size_t nel = count(b.nel);
  b.coor.resize(s.coor);
  b.vglob.resize(s.coor);
  for (std::size_t e = 0; e < nel; ++e) {
    // Ordinary, collapsed onto one point, or on one line.
    const int kind = in.ConsumeIntegralInRange<int>(0, 3);
    const double point = coordinate(in);
    for (std::size_t q = e, k = 0; q < s.coor; q += nel, ++k) {
      b.coor[q] = kind == 0 ? point : kind == 1 && k % 3 != 0 ? 0.0 : coordinate(in);
      b.vglob[q] = coordinate(in);
    }
  }
  b.dnat.resize(s.dnat);
  for (double &d : b.dnat) d = coordinate(in);
  b.shp.resize(s.shp);
  for (double &w : b.shp) w = in.ConsumeBool() ? 0.0 : coordinate(in);
  b.iflag.resize(s.nel);
  for (int &f : b.iflag) f = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? 1 : 0;
  // Reference frames: axes of moderate size and a unit or zero normal,
  // unless the bytes ask for anything at all.
  b.fref.resize(s.nel9);
  b.sane_fref = in.ConsumeIntegralInRange<int>(0, 7) != 0;
  for (std::size_t e = 0; e < nel; ++e) {
    double v[9];
    for (double &x : v) x = b.sane_fref ? in.ConsumeFloatingPointInRange<double>(-2.0, 2.0) : any_double(in);
    if (b.sane_fref) {
      const double l = std::sqrt(v[6] * v[6] + v[7] * v[7] + v[8] * v[8]);
      for (int c = 6; c < 9; ++c) v[c] = in.ConsumeBool() && l > 1e-3 ? v[c] / l : 0.0;
    }
    for (int q = 0; q < 9; ++q) b.fref[e + q * nel] = v[q];
  }
  return b;
}

// The arguments of one call on a block of nel elements, each array
// allocated to exactly its extent. The arrays of the block and those of a
// single element are allocated once per input; every element's call
// reuses the latter.
struct Call {
  Exact<int> nel{1}, ldder{1}, nnode{1};
  Exact<double> coor, dnat, vnor, frame, fref, vglob, vloc, shp, vunit, vlen;
  Exact<int> iflag;

  Call(const Block &b, int nel_value, const Sizes &s)
      : coor(s.coor), dnat(s.dnat), vnor(s.nel3), frame(s.nel9), fref(s.nel9), vglob(s.coor),
        vloc(s.coor), shp(s.shp), vunit(s.nel3), vlen(s.nel), iflag(s.nel) {
    nel[0] = nel_value;
    ldder[0] = b.ldder;
    nnode[0] = b.nnode;
    dnat.fill_from(b.dnat);
    shp.fill_from(b.shp);
  }

  // coor, fref, vglob and iflag hold the inputs; the outputs start as -7.
  void run(const Block &b) {
    vnor.fill(-7.0);
    frame.fill(-7.0);
    vloc.fill(-7.0);
    vunit.fill(-7.0);
    vlen.fill(-7.0);
    switch (b.routine) {
      case kIcno: ebicno(nel.data(), ldder.data(), nnode.data(), coor.data(), dnat.data(), vnor.data()); break;
      case kImno: ebimno(nel.data(), ldder.data(), nnode.data(), coor.data(), dnat.data(), frame.data()); break;
      case kImrf: ebimrf(nel.data(), ldder.data(), nnode.data(), coor.data(), dnat.data(), frame.data()); break;
      case kImcl:
        // The frame is whatever ebimrf makes of the geometry.
        ebimrf(nel.data(), ldder.data(), nnode.data(), coor.data(), dnat.data(), frame.data());
        ebimcl(nel.data(), nnode.data(), vglob.data(), frame.data(),
               b.in_place ? vglob.data() : vloc.data());
        break;
      case kItno:
        ebitno(nel.data(), ldder.data(), nnode.data(), coor.data(), dnat.data(), iflag.data(), frame.data());
        break;
      case kItrf:
        ebitrf(nel.data(), ldder.data(), nnode.data(), coor.data(), dnat.data(), iflag.data(), frame.data());
        break;
      case kItri:
        ebitri(nel.data(), ldder.data(), nnode.data(), coor.data(), dnat.data(), iflag.data(),
               fref.data(), frame.data());
        break;
      default: ebib3r(nel.data(), nnode.data(), vglob.data(), shp.data(), vunit.data(), vlen.data()); break;
    }
  }
};

Call call_of(const Block &b, int nel) { return Call(b, nel, sizes_of(b, nel)); }

void check_same(const Exact<double> &block, std::size_t nel, std::size_t e,
                const Exact<double> &alone, const char *what) {
  ZUNVEK_FUZZ_REQUIRE(block.size() == nel * alone.size(), what);
  ZUNVEK_FUZZ_REQUIRE(same_element(block.data(), nel, e, alone.data(), alone.size()), what);
}

}  // namespace
}  // namespace zunvek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace zunvek::fuzz;
  FuzzedDataProvider in(data, size);
  const Block b = decode(in);
  Call block = call_of(b, b.nel);
  block.coor.fill_from(b.coor);
  block.vglob.fill_from(b.vglob);
  block.fref.fill_from(b.fref);
  block.iflag.fill_from(b.iflag);
  block.run(b);
  if (b.nel < 1) return 0;

  const std::size_t nel = static_cast<std::size_t>(b.nel);
  Call alone = call_of(b, 1);
  for (int e = 0; e < b.nel; ++e) {
    const std::size_t i = static_cast<std::size_t>(e);
    gather_element(b.coor.data(), nel, i, alone.coor.data(), alone.coor.size());
    gather_element(b.vglob.data(), nel, i, alone.vglob.data(), alone.vglob.size());
    gather_element(b.fref.data(), nel, i, alone.fref.data(), alone.fref.size());
    alone.iflag[0] = b.iflag[i];
    alone.run(b);
    check_same(block.vnor, nel, i, alone.vnor, "an element's normal depends on its block");
    check_same(block.frame, nel, i, alone.frame, "an element's frame depends on its block");
    check_same(block.vloc, nel, i, alone.vloc, "an element's components depend on its block");
    check_same(block.vglob, nel, i, alone.vglob, "an element's components depend on its block");
    check_same(block.vunit, nel, i, alone.vunit, "an element's unit vector depends on its block");
    check_same(block.vlen, nel, i, alone.vlen, "an element's length depends on its block");
    ZUNVEK_FUZZ_REQUIRE(block.iflag[i] == alone.iflag[0], "an element's flag depends on its block");

    // The element's results alone are its results in the block.
    const double *frame = alone.frame.data();
    const int before = b.iflag[i];
    const int after = alone.iflag[0];
    switch (b.routine) {
      case kIcno: {
        ZUNVEK_FUZZ_REQUIRE(all_finite(alone.vnor.data(), 3), "ebicno: a normal that is not finite");
        break;
      }
      case kImno:
        ZUNVEK_FUZZ_REQUIRE(all_finite(frame + 6, 3), "ebimno: a normal that is not finite");
        break;
      case kImrf:
      case kImcl:
        ZUNVEK_FUZZ_REQUIRE(all_finite(frame, 9), "ebimrf: a frame that is not finite");
        break;
      case kItno:
        ZUNVEK_FUZZ_REQUIRE(after == before || after == 1, "ebitno: a flag cleared or set to another value");
        if (before == 0 && after == 1)
          ZUNVEK_FUZZ_REQUIRE(all_zero(frame + 6, 3), "ebitno: a flagged element with a normal");
        ZUNVEK_FUZZ_REQUIRE(all_finite(frame + 6, 3), "ebitno: a normal that is not finite");
        break;
      case kItrf:
        ZUNVEK_FUZZ_REQUIRE(after == 0 || after == 1, "ebitrf: a flag other than 0 or 1");
        if (after == 1)
          ZUNVEK_FUZZ_REQUIRE(all_zero(frame, 9), "ebitrf: a flagged element with a frame");
        else
          ZUNVEK_FUZZ_REQUIRE(all_finite(frame, 9), "ebitrf: a reliable frame that is not finite");
        break;
      case kItri:
        ZUNVEK_FUZZ_REQUIRE(after == before || after == 1, "ebitri: a flag cleared or set to another value");
        if (b.sane_fref && after == 0)
          ZUNVEK_FUZZ_REQUIRE(all_finite(frame, 9), "ebitri: a rotated frame that is not finite");
        break;
      case kIb3r: {
        ZUNVEK_FUZZ_REQUIRE(all_finite(alone.vunit.data(), 3), "ebib3r: a unit vector that is not finite");
        ZUNVEK_FUZZ_REQUIRE(!std::isnan(alone.vlen[0]), "ebib3r: a NaN length");
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
