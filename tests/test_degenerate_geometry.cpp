// Blocks that mix valid elements with collapsed, flattened, inverted, NaN
// and infinite-coordinate ones, through every mapping and surface routine:
// the valid elements get exactly the bits they get in a block without the
// bad ones, and each bad element gets its routine's degenerate outcome
// (determinant 0 with a zero inverse and zero derivatives, zero normals and
// frames, a flag where the routine flags), never NaN reported as a result.
#include <gtest/gtest.h>

#include <cmath>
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
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Kind { kValid, kInverted, kCollapsed, kFlat, kNaN, kInf, kMinusInf };

const char *name_of(Kind k) {
  switch (k) {
    case Kind::kValid: return "valid";
    case Kind::kInverted: return "inverted";
    case Kind::kCollapsed: return "collapsed";
    case Kind::kFlat: return "flat";
    case Kind::kNaN: return "NaN";
    case Kind::kInf: return "+inf";
    case Kind::kMinusInf: return "-inf";
  }
  return "?";
}

// Valid and inverted elements are regular; the others are not.
bool regular(Kind k) { return k == Kind::kValid || k == Kind::kInverted; }

// Seventeen elements, so that the bad ones sit at both positions of the
// mapping routines' element pairs and one is left over.
const Kind kMixed[] = {Kind::kValid,     Kind::kNaN,      Kind::kValid,   Kind::kCollapsed,
                       Kind::kInverted,  Kind::kInf,      Kind::kValid,   Kind::kFlat,
                       Kind::kMinusInf,  Kind::kValid,    Kind::kValid,   Kind::kNaN,
                       Kind::kInverted,  Kind::kCollapsed, Kind::kValid,  Kind::kInf,
                       Kind::kValid};

// Entry q of element e (0-based) of a block array of nel elements.
double at(const std::vector<double> &block, int nel, int e, int q) {
  return block[static_cast<std::size_t>(e) + static_cast<std::size_t>(q) * nel];
}

bool all_plus_zero(const std::vector<double> &v) {
  for (double x : v)
    if (!same_bits(x, 0.0)) return false;
  return true;
}

bool all_zero(const std::vector<double> &v) {
  for (double x : v)
    if (x != 0.0) return false;
  return true;
}

// Element e of the mixed block and element r of the block of regular ones
// agree bit for bit in every array.
void expect_same_element(const std::vector<double> &mixed, int nel_mixed, int e,
                         const std::vector<double> &regular_block, int nel_regular, int r,
                         const char *what) {
  const std::vector<double> a = element_of(mixed, nel_mixed, e);
  const std::vector<double> b = element_of(regular_block, nel_regular, r);
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t q = 0; q < a.size(); ++q)
    EXPECT_TRUE(same_bits(a[q], b[q])) << what << ", entry " << q;
}

// ---------------------------------------------------------------------------
// Mapping.

// A distorted element of the table's type, then broken as `kind` says: all
// nodes at one point, all on the plane x_ndim = 0, mirrored in x_1, or one
// read coordinate NaN or infinite.
void place(const ElementTable &t, Kind kind, Coordinates &coor, int e, std::mt19937 &random) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  double a[3][3];
  for (auto &row : a)
    for (double &v : row) v = 0.3 * unit(random);
  for (int c = 0; c < 3; ++c) a[c][c] += 1.5;
  for (int k = 1; k <= t.nnode; ++k) {
    for (int c = 1; c <= 3; ++c) {
      double x = 0.1 * unit(random) + 2.0 * c;
      for (int i = 1; i <= t.ndim; ++i) x += a[c - 1][i - 1] * t.node(i, k);
      if (kind == Kind::kCollapsed) x = 2.0 * c;
      if (kind == Kind::kFlat && c == t.ndim) x = 0.0;
      if (kind == Kind::kInverted && c == 1) x = -x;
      coor.at(e, c, k) = x;
    }
  }
  const int k = 1 + e % t.nnode;
  const int c = 1 + e % t.ndim;
  if (kind == Kind::kNaN) coor.at(e, c, k) = kNaN;
  if (kind == Kind::kInf) coor.at(e, c, k) = kInf;
  if (kind == Kind::kMinusInf) coor.at(e, c, k) = -kInf;
}

struct MappingResults {
  std::vector<double> jac0;             // ebuja0
  std::vector<double> inv, inv_det;     // ebuinj on ebuja0's Jacobians
  std::vector<double> jac, jac_det;     // ebujac
  std::vector<double> dglob, dnx_jac, dnx_det;  // ebudnx
  std::vector<double> pos;              // ebux
};

MappingResults map_every_way(const ElementTable &t, const Coordinates &coor) {
  const int nel = coor.nel, ndim = t.ndim, nnode = t.nnode, nfun = t.nnode;
  const std::size_t n = static_cast<std::size_t>(nel);
  const std::size_t jac_size = n * ndim * ndim;
  MappingResults r;
  r.jac0.assign(jac_size, -7.0);
  ebuja0(&nel, &ndim, &nnode, coor.values.data(), t.dnat.data(), r.jac0.data());
  r.inv = r.jac0;
  r.inv_det.assign(n, -7.0);
  ebuinj(&nel, &ndim, r.inv.data(), r.inv_det.data());
  r.jac.assign(jac_size, -7.0);
  r.jac_det.assign(n, -7.0);
  ebujac(&nel, &ndim, &nnode, coor.values.data(), t.dnat.data(), r.jac.data(),
         r.jac_det.data());
  r.dglob.assign(n * ndim * nfun, -7.0);
  r.dnx_jac.assign(jac_size, -7.0);
  r.dnx_det.assign(n, -7.0);
  ebudnx(&nel, &ndim, &nnode, &nfun, coor.values.data(), t.dnat.data(), r.dglob.data(),
         r.dnx_jac.data(), r.dnx_det.data());
  r.pos.assign(3 * n, -7.0);
  ebux(&nel, &nnode, coor.values.data(), t.shp.data(), r.pos.data());
  return r;
}

TEST(DegenerateGeometry, MappingBlocksKeepValidElementsAndZeroTheRest) {
  for (const ElementTable &t : mapping_tables()) {
    SCOPED_TRACE(t.name);
    std::vector<Kind> kinds;
    for (Kind k : kMixed)
      if (!(k == Kind::kFlat && t.ndim == 1)) kinds.push_back(k);
    const int nel = static_cast<int>(kinds.size());
    std::vector<int> regular_index;  // mixed position of each regular element
    for (int e = 0; e < nel; ++e)
      if (regular(kinds[e])) regular_index.push_back(e);
    const int nreg = static_cast<int>(regular_index.size());

    // The regular elements are placed with the same random numbers in both
    // blocks, so they are the same elements.
    Coordinates mixed(nel, t.nnode), clean(nreg, t.nnode);
    for (int e = 0, r = 0; e < nel; ++e) {
      std::mt19937 random(1000 + e);
      place(t, kinds[e], mixed, e + 1, random);
      if (regular(kinds[e])) {
        std::mt19937 again(1000 + e);
        place(t, kinds[e], clean, r + 1, again);
        for (int k = 1; k <= t.nnode; ++k)
          for (int c = 1; c <= 3; ++c) ASSERT_EQ(clean.at(r + 1, c, k), mixed.at(e + 1, c, k));
        ++r;
      }
    }
    const MappingResults m = map_every_way(t, mixed);
    const MappingResults c = map_every_way(t, clean);

    for (int r = 0; r < nreg; ++r) {
      const int e = regular_index[r];
      SCOPED_TRACE(std::string(name_of(kinds[e])) + " element " + std::to_string(e));
      expect_same_element(m.jac0, nel, e, c.jac0, nreg, r, "ebuja0 jac");
      expect_same_element(m.inv, nel, e, c.inv, nreg, r, "ebuinj inverse");
      expect_same_element(m.inv_det, nel, e, c.inv_det, nreg, r, "ebuinj det");
      expect_same_element(m.jac, nel, e, c.jac, nreg, r, "ebujac inverse");
      expect_same_element(m.jac_det, nel, e, c.jac_det, nreg, r, "ebujac det");
      expect_same_element(m.dglob, nel, e, c.dglob, nreg, r, "ebudnx dglob");
      expect_same_element(m.dnx_jac, nel, e, c.dnx_jac, nreg, r, "ebudnx inverse");
      expect_same_element(m.dnx_det, nel, e, c.dnx_det, nreg, r, "ebudnx det");
      expect_same_element(m.pos, nel, e, c.pos, nreg, r, "ebux pos");
      const double det = at(m.jac_det, nel, e, 0);
      EXPECT_TRUE(kinds[e] == Kind::kValid ? det > 0.0 : det < 0.0) << det;
    }
    for (int e = 0; e < nel; ++e) {
      if (regular(kinds[e])) continue;
      SCOPED_TRACE(std::string(name_of(kinds[e])) + " element " + std::to_string(e));
      for (const auto *det : {&m.inv_det, &m.jac_det, &m.dnx_det})
        EXPECT_TRUE(same_bits(at(*det, nel, e, 0), 0.0));
      EXPECT_TRUE(all_plus_zero(element_of(m.inv, nel, e)));
      EXPECT_TRUE(all_plus_zero(element_of(m.jac, nel, e)));
      EXPECT_TRUE(all_plus_zero(element_of(m.dnx_jac, nel, e)));
      EXPECT_TRUE(all_zero(element_of(m.dglob, nel, e)));
    }
  }
}

// ---------------------------------------------------------------------------
// Surfaces.

// A surface element of the given type: a flat affine image of the natural
// plane with a gentle bulge; inverted, the same surface with its natural
// coordinates swapped (the normal turns round); collapsed, every node at
// the origin; flat here means all nodes on the x axis; or a valid element
// with one coordinate NaN or infinite.
void place(const SurfaceType &type, Kind kind, SurfaceBlock &b, int i, unsigned seed,
           bool bulging = true) {
  RandomSurfaces random(seed);
  const Vec a = random.uniform(0.5, 2.0) * random.direction();
  Vec side = cross(a, random.direction());
  side = (1.0 / norm(side)) * side;
  const Vec c = random.uniform(0.5, 2.0) * (0.3 * ((1.0 / norm(a)) * a) + side);
  const Vec n = cross(a, c);
  const Vec origin{random.uniform(-5, 5), random.uniform(-5, 5), random.uniform(-5, 5)};
  const double bulge = random.uniform(-0.05, 0.05) * (bulging && kind != Kind::kInverted);
  for (int j = 0; j < type.nnode; ++j) {
    double xi = type.nodes[j][0], eta = type.nodes[j][1];
    if (kind == Kind::kInverted) std::swap(xi, eta);
    Vec x = origin + xi * a + eta * c + (bulge * (xi * xi + eta * eta)) * n;
    if (kind == Kind::kCollapsed) x = {0.0, 0.0, 0.0};
    if (kind == Kind::kFlat) x = {(xi + 2.0 * eta) * 1.5, 0.0, 0.0};
    b.set(i, j, x);
  }
  const int j = i % type.nnode;
  if (kind == Kind::kNaN) b.at(i, i % 3, j) = kNaN;
  if (kind == Kind::kInf) b.at(i, i % 3, j) = kInf;
  if (kind == Kind::kMinusInf) b.at(i, i % 3, j) = -kInf;
}

struct SurfaceResults {
  std::vector<double> vnor;                  // ebicno
  std::vector<double> imno, imrf, vloc;      // ebimno, ebimrf, ebimcl
  std::vector<double> itno, itrf, itri;      // ebitno, ebitrf, ebitri
  std::vector<int> itno_flag, itrf_flag, itri_flag;
  std::vector<double> vunit, vlen;           // ebib3r
};

SurfaceResults surfaces_every_way(SurfaceBlock b, const std::vector<double> &dnat,
                                  const std::vector<double> &shp,
                                  const std::vector<double> &fref) {
  const int ld = 2;
  const std::size_t n = static_cast<std::size_t>(b.nel);
  SurfaceResults r;
  r.vnor.assign(3 * n, -7.0);
  ebicno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), r.vnor.data());
  r.imno.assign(9 * n, -7.0);
  ebimno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), r.imno.data());
  r.imrf.assign(9 * n, -7.0);
  ebimrf(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), r.imrf.data());
  r.vloc.assign(b.coor.size(), -7.0);
  ebimcl(&b.nel, &b.nnode, b.coor.data(), r.imrf.data(), r.vloc.data());
  r.itno.assign(9 * n, -7.0);
  r.itno_flag.assign(n, 0);
  ebitno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), r.itno_flag.data(), r.itno.data());
  r.itrf.assign(9 * n, -7.0);
  r.itrf_flag.assign(n, 1);
  ebitrf(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), r.itrf_flag.data(), r.itrf.data());
  r.itri.assign(9 * n, -7.0);
  r.itri_flag.assign(n, 0);
  ebitri(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), r.itri_flag.data(), fref.data(),
         r.itri.data());
  // The coordinates as per-node vectors; a collapsed element's sum is zero.
  r.vunit.assign(3 * n, -7.0);
  r.vlen.assign(n, -7.0);
  ebib3r(&b.nel, &b.nnode, b.coor.data(), shp.data(), r.vunit.data(), r.vlen.data());
  return r;
}

// The shape values of a surface type at a point, consecutive.
std::vector<double> shape_values(const SurfaceType &type, double xi, double eta) {
  std::vector<double> shp(static_cast<std::size_t>(type.nnode), 0.0);
  int iopt = EBOPT_SHAPE, iface = 0, ipt = 0;
  const int ncol = type.nnode, ldres = 1;
  double at_point[2] = {xi, eta}, wgt = 0.0;
  type.routine(&iopt, &iface, &ncol, &ldres, &ipt, at_point, &wgt, shp.data(), nullptr);
  return shp;
}

TEST(DegenerateGeometry, SurfaceBlocksKeepValidElementsAndZeroOrFlagTheRest) {
  for (const SurfaceType &type : surface_types()) {
    SCOPED_TRACE(type.name);
    const double xi = type.triangle ? 0.2 : 0.3, eta = type.triangle ? 0.3 : -0.4;
    const std::vector<double> dnat = type.derivatives(xi, eta);
    const std::vector<double> shp = shape_values(type, xi, eta);
    const int nel = static_cast<int>(std::size(kMixed));
    std::vector<int> regular_index;
    for (int e = 0; e < nel; ++e)
      if (regular(kMixed[e])) regular_index.push_back(e);
    const int nreg = static_cast<int>(regular_index.size());

    SurfaceBlock mixed(nel, type.nnode), clean(nreg, type.nnode), reference(nel, type.nnode);
    for (int e = 0, r = 0; e < nel; ++e) {
      place(type, kMixed[e], mixed, e, 500 + e);
      // Every element's reference frame is that of its valid original (for
      // an inverted one, of the same flat surface the other way round).
      place(type, Kind::kValid, reference, e, 500 + e, kMixed[e] != Kind::kInverted);
      if (regular(kMixed[e])) place(type, kMixed[e], clean, r++, 500 + e);
    }
    std::vector<double> fref(9 * static_cast<std::size_t>(nel), -7.0);
    std::vector<int> fref_flags(static_cast<std::size_t>(nel), 0);
    const int ld = 2;
    ebitrf(&reference.nel, &ld, &reference.nnode, reference.coor.data(), dnat.data(),
           fref_flags.data(), fref.data());
    ASSERT_TRUE(all_zero(std::vector<double>(fref_flags.begin(), fref_flags.end())));
    std::vector<double> clean_fref(9 * static_cast<std::size_t>(nreg), 0.0);
    for (int r = 0; r < nreg; ++r)
      for (int q = 0; q < 9; ++q)
        clean_fref[static_cast<std::size_t>(r) + static_cast<std::size_t>(q) * nreg] =
            at(fref, nel, regular_index[r], q);

    const SurfaceResults m = surfaces_every_way(mixed, dnat, shp, fref);
    const SurfaceResults c = surfaces_every_way(clean, dnat, shp, clean_fref);

    for (int r = 0; r < nreg; ++r) {
      const int e = regular_index[r];
      SCOPED_TRACE(std::string(name_of(kMixed[e])) + " element " + std::to_string(e));
      expect_same_element(m.vnor, nel, e, c.vnor, nreg, r, "ebicno");
      expect_same_element(m.imno, nel, e, c.imno, nreg, r, "ebimno");
      expect_same_element(m.imrf, nel, e, c.imrf, nreg, r, "ebimrf");
      expect_same_element(m.vloc, nel, e, c.vloc, nreg, r, "ebimcl");
      expect_same_element(m.itno, nel, e, c.itno, nreg, r, "ebitno");
      expect_same_element(m.itrf, nel, e, c.itrf, nreg, r, "ebitrf");
      expect_same_element(m.itri, nel, e, c.itri, nreg, r, "ebitri");
      expect_same_element(m.vunit, nel, e, c.vunit, nreg, r, "ebib3r vunit");
      expect_same_element(m.vlen, nel, e, c.vlen, nreg, r, "ebib3r vlen");
      EXPECT_EQ(m.itno_flag[e], 0);
      EXPECT_EQ(m.itrf_flag[e], 0);
      // Carried onto a normal that has turned round, a frame is flagged and
      // keeps ebitno's tangents and normal.
      const bool reversed = kMixed[e] == Kind::kInverted;
      EXPECT_EQ(m.itri_flag[e], reversed ? 1 : 0);
      if (reversed) expect_same_element(m.itri, nel, e, m.itno, nel, e, "ebitri reversed");
    }

    for (int e = 0; e < nel; ++e) {
      const Kind kind = kMixed[e];
      if (regular(kind)) continue;
      SCOPED_TRACE(std::string(name_of(kind)) + " element " + std::to_string(e));
      auto column = [&](const std::vector<double> &frame, int m) {
        std::vector<double> v;
        for (int q = 3 * m; q < 3 * m + 3; ++q) v.push_back(at(frame, nel, e, q));
        return v;
      };
      EXPECT_TRUE(all_zero(element_of(m.vnor, nel, e))) << "ebicno";
      EXPECT_TRUE(all_zero(column(m.imno, 2))) << "ebimno";
      EXPECT_TRUE(all_zero(column(m.imrf, 2))) << "ebimrf normal";
      // A line keeps its unit tangent in ebimrf's first two columns; every
      // other bad element has none.
      if (kind != Kind::kFlat) {
        EXPECT_TRUE(all_zero(element_of(m.imrf, nel, e))) << "ebimrf";
      }
      for (double v : element_of(m.imrf, nel, e)) EXPECT_FALSE(std::isnan(v)) << "ebimrf";
      EXPECT_EQ(m.itno_flag[e], 1);
      EXPECT_TRUE(all_zero(column(m.itno, 2))) << "ebitno";
      EXPECT_EQ(m.itrf_flag[e], 1);
      EXPECT_TRUE(all_zero(element_of(m.itrf, nel, e))) << "ebitrf";
      EXPECT_EQ(m.itri_flag[e], 1);
      EXPECT_TRUE(all_zero(element_of(m.itri, nel, e))) << "ebitri";
      if (kind != Kind::kFlat) {
        // ebib3r on the coordinates themselves: zero for a collapsed
        // element and for one whose coordinates are not all finite.
        EXPECT_TRUE(all_zero(element_of(m.vunit, nel, e))) << "ebib3r";
        EXPECT_EQ(m.vlen[e], 0.0) << "ebib3r";
      }
    }
  }
}

}  // namespace
