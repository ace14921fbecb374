// Side by side with Gmsh on the same mesh: a curved box (a quarter of a
// thick ring, its arcs exact in the geometry) meshed by Gmsh with 20-node
// hexahedra and with 10-node tetrahedra, both second order with the
// middle nodes on the curved boundary.
//
//   side_by_side/<type>: Gmsh's getJacobians on every element at the
//     points of our rule (the 27 Gauss points of ebhe20, the 4-point rule
//     of ebte10), against our road on the same nodes (Gmsh's node order
//     mapped to ours through the nodes' reference coordinates) and points:
//     the element routine's derivative and shape-function tables at each
//     point, then ebudnx and ebux on blocks of 256 elements, every block at
//     every point. Ours computes more (the inverse and the global
//     derivatives besides the determinant and the position). Counters:
//     element-points per second of each (the medians over the
//     iterations), their ratio (the median of the iterations' ratios),
//     the largest relative
//     differences of the determinants and of the positions, and each road's
//     largest relative distance from the determinant evaluated in extended
//     precision. Positions must agree to 1e-14; determinants to 1e-14 or,
//     where the roads' own rounding is larger, to twice that rounding.
//   basis_per_point/<type>: Gmsh's getBasisFunctions, "Lagrange" then
//     "GradLagrange", one point per call, against the element routine's
//     options 1 and 2 at that point: points per second and their ratio,
//     as above.
//
// Each iteration times both sides back to back, Gmsh first in one
// iteration and ours first in the next (A B B A ...), as the paired timer
// does: the machine's speed moves within a run, and Gmsh's own rate has
// been seen to settle at one of two levels from run to run, so each
// side's rate is stated beside the ratio.
//
// Gmsh runs on one thread (General.NumThreads = 1), as ours does. Our
// block arrays start on a cache line, as a host that cares for speed
// allocates them and as the paired timer's do (bench/mapping_rules.hpp);
// with 512-bit registers a column that does not costs a second line on
// every access.
#include <benchmark/benchmark.h>
#include <gmsh.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/mapping_rules.hpp"
#include "catalogue/element_catalogue.hpp"
#include "zunvek_elem.h"
#include "bench/median.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using zunvek::bench::Array;
using zunvek::catalogue::ElementRoutine;

constexpr int kBlock = 256;
constexpr double kTolerance = 1e-14;

struct ElementKind {
  const char *name;
  ElementRoutine routine;
  int nnode;
  int first_point, last_point;  // our rule in the routine's point table
  bool hexahedra;
};

const ElementKind kHex20{"hex20", ebhe20, 20, 24, 50, true};
const ElementKind kTet10{"tet10", ebte10, 10, 2, 5, false};

// One Gmsh mesh of the curved box, in our layout.
struct Mesh {
  int gmsh_type = 0;
  int nel = 0;                   // elements
  Array coor;                    // block after block, each (its nel, 3, nnode)
  std::vector<double> points;    // our rule's points, (3, npoint)
  std::vector<double> nodes;     // our natural node coordinates, (3, nnode)
  std::string error;
};

// Point k of the routine's table: its natural coordinates.
std::vector<double> rule_points(const ElementKind &kind) {
  std::vector<double> out;
  for (int ipt = kind.first_point; ipt <= kind.last_point; ++ipt) {
    int iopt = EBOPT_SHAPE, iface = 0, at = ipt, ld = 1;
    double xi[3] = {0, 0, 0}, wgt = 0.0, res[20];
    kind.routine(&iopt, &iface, &kind.nnode, &ld, &at, xi, &wgt, res, nullptr);
    out.insert(out.end(), xi, xi + 3);
  }
  return out;
}

// The quarter ring 1 <= r <= 2, 0 <= angle <= 90 degrees, 0 <= z <= 1,
// moved so that its centre lies near the origin: a Jacobian is a sum of
// node coordinates times derivatives that cancel, so its rounding grows
// with the coordinates against the element size, and a box far from the
// origin would make two correct evaluations differ by more than 1e-14.
void curved_box(bool hexahedra) {
  namespace geo = gmsh::model::geo;
  const double x0 = -1.0, y0 = -1.0, z0 = -0.5;
  const int centre = geo::addPoint(x0, y0, z0);
  const int p1 = geo::addPoint(x0 + 1, y0, z0), p2 = geo::addPoint(x0 + 2, y0, z0);
  const int p3 = geo::addPoint(x0, y0 + 2, z0), p4 = geo::addPoint(x0, y0 + 1, z0);
  const int radial_1 = geo::addLine(p1, p2), outer = geo::addCircleArc(p2, centre, p3);
  const int radial_2 = geo::addLine(p3, p4), inner = geo::addCircleArc(p4, centre, p1);
  const int loop = geo::addCurveLoop({radial_1, outer, radial_2, inner});
  const int base = geo::addPlaneSurface({loop});
  gmsh::vectorpair extruded;
  if (hexahedra) {
    geo::mesh::setTransfiniteCurve(radial_1, 9);
    geo::mesh::setTransfiniteCurve(radial_2, 9);
    geo::mesh::setTransfiniteCurve(outer, 17);
    geo::mesh::setTransfiniteCurve(inner, 17);
    geo::mesh::setTransfiniteSurface(base);
    geo::mesh::setRecombine(2, base);
    geo::extrude({{2, base}}, 0, 0, 1, extruded, {8}, {}, true);
  } else {
    geo::extrude({{2, base}}, 0, 0, 1, extruded);
    gmsh::option::setNumber("Mesh.MeshSizeMax", 0.15);
  }
  geo::synchronize();
}

Mesh mesh_of(const ElementKind &kind) {
  Mesh m;
  gmsh::model::add(kind.name);
  gmsh::option::setNumber("Mesh.SecondOrderIncomplete", kind.hexahedra ? 1 : 0);
  curved_box(kind.hexahedra);
  gmsh::model::mesh::generate(3);
  gmsh::model::mesh::setOrder(2);
  m.gmsh_type = gmsh::model::mesh::getElementType(kind.hexahedra ? "Hexahedron" : "Tetrahedron",
                                                  2, kind.hexahedra);

  // Our node k is Gmsh's node with the same reference coordinates.
  std::string type_name;
  int dim = 0, order = 0, nodes = 0, primary = 0;
  std::vector<double> reference;
  gmsh::model::mesh::getElementProperties(m.gmsh_type, type_name, dim, order, nodes, reference,
                                          primary);
  std::vector<double> ours(3 * static_cast<std::size_t>(kind.nnode));
  {
    int iopt = EBOPT_NODES, iface = 0, ipt = 0, ld = 3;
    double xi[3] = {0, 0, 0}, wgt = 0.0;
    kind.routine(&iopt, &iface, &kind.nnode, &ld, &ipt, xi, &wgt, ours.data(), nullptr);
  }
  if (nodes != kind.nnode) {
    m.error = "Gmsh's element has another number of nodes";
    return m;
  }
  std::vector<int> gmsh_node(kind.nnode, -1);
  for (int k = 0; k < kind.nnode; ++k)
    for (int g = 0; g < nodes; ++g) {
      double d = 0.0;
      for (int c = 0; c < 3; ++c) d += std::fabs(ours[3 * k + c] - reference[3 * g + c]);
      if (d < 1e-12) gmsh_node[k] = g;
    }
  if (std::count(gmsh_node.begin(), gmsh_node.end(), -1) != 0) {
    m.error = "reference nodes do not match";
    return m;
  }

  std::vector<std::size_t> element_tags, node_tags, all_tags;
  gmsh::model::mesh::getElementsByType(m.gmsh_type, element_tags, node_tags);
  std::vector<double> xyz, parametric;
  gmsh::model::mesh::getNodes(all_tags, xyz, parametric);
  std::map<std::size_t, std::size_t> where;
  for (std::size_t q = 0; q < all_tags.size(); ++q) where[all_tags[q]] = q;

  // Blocks of kBlock elements in Gmsh's order, the last one shorter.
  m.nel = static_cast<int>(element_tags.size());
  m.coor.assign(static_cast<std::size_t>(m.nel) * 3 * kind.nnode, 0.0);
  for (int e = 0; e < m.nel; ++e) {
    const int first = e - e % kBlock, count = std::min(kBlock, m.nel - first), i = e % kBlock;
    double *block = m.coor.data() + static_cast<std::size_t>(first) * 3 * kind.nnode;
    for (int k = 0; k < kind.nnode; ++k) {
      const std::size_t node = where[node_tags[static_cast<std::size_t>(e) * nodes + gmsh_node[k]]];
      for (int c = 0; c < 3; ++c) block[i + c * count + k * 3 * count] = xyz[3 * node + c];
    }
  }
  m.points = rule_points(kind);
  m.nodes = ours;
  return m;
}

const Mesh &mesh(const ElementKind &kind) {
  static std::map<std::string, Mesh> meshes;
  auto found = meshes.find(kind.name);
  if (found == meshes.end()) {
    if (meshes.empty()) {
      gmsh::initialize();
      gmsh::option::setNumber("General.Terminal", 0);
      gmsh::option::setNumber("General.NumThreads", 1);
    }
    found = meshes.emplace(kind.name, mesh_of(kind)).first;
  }
  return found->second;
}

// The Jacobian determinant of element e of a block at natural point xi in
// long double: the element's shape-function derivatives by their closed
// forms and the node sums, all in extended precision. The referee of the
// two double-precision roads.
long double precise_determinant(const ElementKind &kind, const std::vector<double> &nodes,
                                const double *block, int count, int i, const double *xi) {
  long double jac[3][3] = {};
  const long double x = xi[0], y = xi[1], z = xi[2];
  for (int k = 0; k < kind.nnode; ++k) {
    long double d[3];
    if (kind.hexahedra) {
      const long double a = nodes[3 * k], b = nodes[3 * k + 1], c = nodes[3 * k + 2];
      if (a != 0 && b != 0 && c != 0) {
        const long double s = x * a + y * b + z * c - 2;
        d[0] = a * (1 + y * b) * (1 + z * c) * (s + 1 + x * a) / 8;
        d[1] = b * (1 + x * a) * (1 + z * c) * (s + 1 + y * b) / 8;
        d[2] = c * (1 + x * a) * (1 + y * b) * (s + 1 + z * c) / 8;
      } else {
        const long double p[3] = {x, y, z}, n[3] = {a, b, c};
        const int zero = a == 0 ? 0 : (b == 0 ? 1 : 2), u = (zero + 1) % 3, v = (zero + 2) % 3;
        const long double q = 1 - p[zero] * p[zero], fu = 1 + p[u] * n[u], fv = 1 + p[v] * n[v];
        d[zero] = -2 * p[zero] * fu * fv / 4;
        d[u] = q * n[u] * fv / 4;
        d[v] = q * fu * n[v] / 4;
      }
    } else {
      const long double l[4] = {1 - x - y - z, x, y, z};
      const int dl[4][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      const int edge[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
      for (int r = 0; r < 3; ++r) {
        if (k < 4) {
          d[r] = (4 * l[k] - 1) * dl[k][r];
        } else {
          const int p = edge[k - 4][0], q = edge[k - 4][1];
          d[r] = 4 * (dl[p][r] * l[q] + l[p] * dl[q][r]);
        }
      }
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) jac[r][c] += d[r] * block[i + c * count + k * 3 * count];
  }
  return jac[0][0] * (jac[1][1] * jac[2][2] - jac[1][2] * jac[2][1]) -
         jac[0][1] * (jac[1][0] * jac[2][2] - jac[1][2] * jac[2][0]) +
         jac[0][2] * (jac[1][0] * jac[2][1] - jac[1][1] * jac[2][0]);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times Gmsh's side and ours once each, back to back, the order swapped
// from one iteration to the next; records both rates (work per second)
// and their ratio, ours over Gmsh's.
struct Alternating {
  std::vector<double> gmsh_rates, our_rates, ratios;
  template <typename Gmsh, typename Ours>
  void time(double work, Gmsh &&gmsh, Ours &&ours) {
    const bool gmsh_first = ratios.size() % 2 == 0;
    double gmsh_seconds = 0.0, our_seconds = 0.0;
    auto run = [](auto &&side) {
      const Clock::time_point start = Clock::now();
      side();
      return seconds_since(start);
    };
    if (gmsh_first) {
      gmsh_seconds = run(gmsh);
      our_seconds = run(ours);
    } else {
      our_seconds = run(ours);
      gmsh_seconds = run(gmsh);
    }
    gmsh_rates.push_back(work / gmsh_seconds);
    our_rates.push_back(work / our_seconds);
    ratios.push_back(gmsh_seconds / our_seconds);
  }
  void report(benchmark::State &state, const char *unit) const {
    state.counters[std::string("gmsh ") + unit] = median(gmsh_rates);
    state.counters[std::string("our ") + unit] = median(our_rates);
    state.counters["ratio"] = median(ratios);
  }
};

void side_by_side(benchmark::State &state, const ElementKind &kind) {
  const Mesh &m = mesh(kind);
  if (!m.error.empty()) {
    state.SkipWithError(m.error.c_str());
    return;
  }
  const int npoint = static_cast<int>(m.points.size() / 3);
  int ndim = 3, nnode = kind.nnode;
  std::vector<double> dnat(3 * static_cast<std::size_t>(npoint) * nnode), shp(static_cast<std::size_t>(npoint) * nnode);
  Array dglob(static_cast<std::size_t>(kBlock) * 3 * nnode), jac(9 * kBlock);
  Array det(static_cast<std::size_t>(m.nel) * npoint), pos(3 * static_cast<std::size_t>(m.nel) * npoint);
  std::vector<double> g_jac, g_det, g_coord;
  Alternating timing;
  const double element_points = static_cast<double>(m.nel) * npoint;
  auto gmsh_side = [&] {
    gmsh::model::mesh::getJacobians(m.gmsh_type, m.points, g_jac, g_det, g_coord);
  };
  auto our_side = [&] {
    for (int p = 0; p < npoint; ++p) {
      int iface = 0, ipt = kind.first_point + p, ld = 3, one = 1;
      int deriv = EBOPT_DERIV, shape = EBOPT_SHAPE;
      double xi[3], wgt;
      kind.routine(&deriv, &iface, &nnode, &ld, &ipt, xi, &wgt, &dnat[3 * p * nnode], nullptr);
      kind.routine(&shape, &iface, &nnode, &one, &ipt, xi, &wgt, &shp[p * nnode], nullptr);
    }
    for (int first = 0; first < m.nel; first += kBlock) {
      int nel = std::min(kBlock, m.nel - first);
      const double *coor = m.coor.data() + static_cast<std::size_t>(first) * 3 * nnode;
      for (int p = 0; p < npoint; ++p) {
        double *d = det.data() + static_cast<std::size_t>(p) * m.nel + first;
        double *x = pos.data() + 3 * (static_cast<std::size_t>(p) * m.nel + first);
        ebudnx(&nel, &ndim, &nnode, &nnode, coor, &dnat[3 * p * nnode], dglob.data(), jac.data(), d);
        ebux(&nel, &nnode, coor, &shp[p * nnode], x);
      }
    }
  };
  for (auto _ : state) {
    timing.time(element_points, gmsh_side, our_side);
    benchmark::DoNotOptimize(g_det.data());
    benchmark::DoNotOptimize(det.data());
  }

  // The same determinants and positions, element by element, point by point.
  double worst_det = 0.0, worst_pos = 0.0, ours_off = 0.0, theirs_off = 0.0;
  for (int e = 0; e < m.nel; ++e)
    for (int p = 0; p < npoint; ++p) {
      const double theirs = g_det[static_cast<std::size_t>(e) * npoint + p];
      const double mine = det[static_cast<std::size_t>(p) * m.nel + e];
      worst_det = std::max(worst_det, std::fabs(mine - theirs) / std::fabs(theirs));
      const int first = e - e % kBlock, count = std::min(kBlock, m.nel - first), i = e % kBlock;
      const long double referee = precise_determinant(
          kind, m.nodes, m.coor.data() + static_cast<std::size_t>(first) * 3 * nnode, count, i,
          &m.points[3 * p]);
      ours_off = std::max(ours_off, static_cast<double>(std::fabs((mine - referee) / referee)));
      theirs_off = std::max(theirs_off, static_cast<double>(std::fabs((theirs - referee) / referee)));
      const double *x = pos.data() + 3 * (static_cast<std::size_t>(p) * m.nel + first);
      double difference = 0.0, size = 0.0;
      for (int c = 0; c < 3; ++c) {
        const double t = g_coord[3 * (static_cast<std::size_t>(e) * npoint + p) + c];
        difference += (x[i + c * count] - t) * (x[i + c * count] - t);
        size += t * t;
      }
      worst_pos = std::max(worst_pos, std::sqrt(difference / size));
    }
  state.counters["elements"] = m.nel;
  timing.report(state, "element-points/s");
  state.counters["det deviation"] = worst_det;
  state.counters["pos deviation"] = worst_pos;
  state.counters["our det error"] = ours_off;
  state.counters["gmsh det error"] = theirs_off;
  // Positions agree to 1e-14. Determinants agree to 1e-14 as well unless
  // the two roads' own rounding, measured against the extended-precision
  // determinant, is larger: the node sums of a Jacobian cancel (its entries
  // are small against the coordinates), so any evaluation in double
  // precision carries that much error, whichever order it sums in.
  const double det_allowed = std::max(kTolerance, 2.0 * std::max(ours_off, theirs_off));
  if (!(worst_pos <= kTolerance && worst_det <= det_allowed)) {
    static char message[200];
    std::snprintf(message, sizeof message,
                  "roads disagree: determinants %.3g (allowed %.3g), positions %.3g", worst_det,
                  det_allowed, worst_pos);
    state.SkipWithError(message);
  }
}

void basis_per_point(benchmark::State &state, const ElementKind &kind) {
  const Mesh &m = mesh(kind);
  if (!m.error.empty()) {
    state.SkipWithError(m.error.c_str());
    return;
  }
  const int npoint = static_cast<int>(m.points.size() / 3);
  int nnode = kind.nnode;
  std::vector<double> values, gradients, point(3);
  double res[3 * 20];
  Alternating timing;
  auto gmsh_side = [&] {
    for (int p = 0; p < npoint; ++p) {
      point.assign(m.points.begin() + 3 * p, m.points.begin() + 3 * p + 3);
      int components = 0, orientations = 0;
      gmsh::model::mesh::getBasisFunctions(m.gmsh_type, point, "Lagrange", components, values,
                                           orientations);
      gmsh::model::mesh::getBasisFunctions(m.gmsh_type, point, "GradLagrange", components,
                                           gradients, orientations);
    }
  };
  auto our_side = [&] {
    for (int p = 0; p < npoint; ++p) {
      double xi[3] = {m.points[3 * p], m.points[3 * p + 1], m.points[3 * p + 2]}, wgt = 0.0;
      int shape = EBOPT_SHAPE, deriv = EBOPT_DERIV, iface = 0, ipt = 0, one = 1, three = 3;
      kind.routine(&shape, &iface, &nnode, &one, &ipt, xi, &wgt, res, nullptr);
      kind.routine(&deriv, &iface, &nnode, &three, &ipt, xi, &wgt, res, nullptr);
    }
    benchmark::DoNotOptimize(res);
  };
  for (auto _ : state) {
    timing.time(npoint, gmsh_side, our_side);
    benchmark::DoNotOptimize(values.data());
    benchmark::DoNotOptimize(res);
  }
  timing.report(state, "points/s");
}

BENCHMARK_CAPTURE(side_by_side, hex20, kHex20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(side_by_side, tet10, kTet10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(basis_per_point, hex20, kHex20);
BENCHMARK_CAPTURE(basis_per_point, tet10, kTet10);

}  // namespace
