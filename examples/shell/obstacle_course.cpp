/*
 * Builds finite element models of shell benchmark problems and judges their solutions. A build
 * function sets the material, meshes an exact surface or the flat patch, sets the nodal axes and
 * then adds supports and loads; the order matters, since the symmetry rules and the bending field
 * read the directors and axes. Supports, loads and the measured node are found from coordinates
 * alone, so an apply function also serves any other mesh of the same dimensions. After the solve,
 * measured_value reduces the solution to one number to set against the reference, and patch_error
 * compares the whole vector with the exact field.
 */
#include "obstacle_course.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "element_types.hpp"
#include "nodal_axes.hpp"

namespace shell {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Lists the grid points of every element in the node order of its type, then turns a point into a
// node at its first use. Points that no element uses, such as the cell centres for ebqu8, get no
// node and so leave no unknowns without stiffness. Coordinates are appended but the blocks are
// replaced, so the mesh should start empty; the block keeps a pointer to type, which must outlive
// the model.
void structured(Model &model, const ElementType &type, int na, int nb, const Surface &surface) {
  // Second-order types need a grid point between corners: na = 2 gives gi = 5, and cell i = 1 then
  // starts at grid column 2.
  const int o = type.order, gi = o * na + 1, gj = o * nb + 1;
  std::vector<int> number(static_cast<std::size_t>(gi * gj), -1);
  std::vector<int> grid;  // grid point of every element node, in order
  auto at = [&](int i, int j) { return j * gi + i; };
  const std::string name = type.name;
  for (int j = 0; j < nb; ++j)
    for (int i = 0; i < na; ++i) {
      const int I = o * i, J = o * j;
      const int c1 = at(I, J), c2 = at(I + o, J), c3 = at(I + o, J + o), c4 = at(I, J + o);
      if (name == "ebqu4") {
        grid.insert(grid.end(), {c1, c2, c3, c4});
      } else if (name == "ebtr3") {
        // Both triangles run in the same sense as the quadrilateral c1, c2, c3, c4, so their
        // normals point to the same side of the surface.
        grid.insert(grid.end(), {c1, c2, c3, c1, c3, c4});
      } else {
        const int m12 = at(I + 1, J), m23 = at(I + 2, J + 1), m34 = at(I + 1, J + 2),
                  m41 = at(I, J + 1), mid = at(I + 1, J + 1);
        // The same points in three orders: ebqu8 lists the corners before the middles, ebqu9 goes
        // round the edge and ends at the centre. For ebtr6 the centre is the middle node of the
        // diagonal, sixth in the first triangle and fourth in the second.
        if (name == "ebqu8") grid.insert(grid.end(), {c1, c2, c3, c4, m12, m23, m34, m41});
        if (name == "ebqu9") grid.insert(grid.end(), {c1, m12, c2, m23, c3, m34, c4, m41, mid});
        if (name == "ebtr6")
          grid.insert(grid.end(), {c1, c2, c3, m12, m23, mid, c1, c3, c4, mid, m34, m41});
      }
    }
  ElementBlock block;
  block.type = &type;
  for (int g : grid) {
    int &n = number[static_cast<std::size_t>(g)];
    if (n < 0) {
      n = static_cast<int>(model.mesh.coords.size() / 3);
      // Undoes at(): with gi = gj = 5, point g = 7 is column 2, row 1, so a = 2/4 = 0.5 and b =
      // 1/4 = 0.25.
      const double a = static_cast<double>(g % gi) / (gi - 1), b = static_cast<double>(g / gi) / (gj - 1);
      const Vec3 p = surface.point(a, b);
      model.mesh.coords.insert(model.mesh.coords.end(), p.begin(), p.end());
      // Pushed together with the coordinates, so that entry n of exact_normals belongs to node n.
      model.exact_normals.push_back(surface.normal(a, b));
    }
    block.nodes.push_back(n);
  }
  model.mesh.blocks = {block};
}

namespace {

Vec3 node(const Model &m, std::size_t i) {
  return {m.mesh.coords[3 * i], m.mesh.coords[3 * i + 1], m.mesh.coords[3 * i + 2]};
}

// The longest side of the bounding box, as a length scale for coordinate tolerances. Starting e at
// 0 gives 0 for a model with no nodes, whatever the sentinels in lo and hi.
double extent(const Model &m) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::size_t i = 0; i < m.nodes(); ++i)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], m.mesh.coords[3 * i + c]);
      hi[c] = std::max(hi[c], m.mesh.coords[3 * i + c]);
    }
  double e = 0.0;
  for (int c = 0; c < 3; ++c) e = std::max(e, hi[c] - lo[c]);
  return e;
}

// Nodes with coordinate c equal to value (to a relative 1e-7).
std::vector<int> on_plane(const Model &m, int c, double value) {
  // Curved meshes miss their planes by rounding: 300 cos(pi/2) comes out near 2e-14, not 0. For an
  // extent of 300 the tolerance is 3e-5, far above that and far below an element side.
  const double tol = 1e-7 * extent(m);
  std::vector<int> out;
  for (std::size_t i = 0; i < m.nodes(); ++i)
    if (std::fabs(m.mesh.coords[3 * i + static_cast<std::size_t>(c)] - value) <= tol)
      out.push_back(static_cast<int>(i));
  return out;
}

// Compares squared distances, which needs no root. The strict comparison keeps the lowest-numbered
// node on a tie; the result is -1 only if no node was closer than the starting value.
int nearest(const Model &m, const Vec3 &p) {
  int best = -1;
  double d = 1e300;
  for (std::size_t i = 0; i < m.nodes(); ++i) {
    const Vec3 x = node(m, i);
    const double q = (x[0] - p[0]) * (x[0] - p[0]) + (x[1] - p[1]) * (x[1] - p[1]) +
                     (x[2] - p[2]) * (x[2] - p[2]);
    if (q < d) {
      d = q;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The first value given to a degree of freedom stays and later ones are dropped. Nodes on two
// symmetry planes, or on a plane and a diaphragm, can therefore be visited twice without a
// duplicate constraint.
void fix(Model &m, int n, int dof, double value = 0.0) {
  for (const Fixed &f : m.fixed)
    if (f.node == n && f.dof == dof) return;
  m.fixed.push_back({n, dof, value});
}

// Mirror symmetry about the plane with normal along axis c: no
// displacement across it, and a rotation vector along its normal only.
// The rotation about the nodal axis nearest the plane's in-plane tangent
// is fixed.
void symmetry(Model &m, int c, double value) {
  for (int n : on_plane(m, c, value)) {
    fix(m, n, c);
    const Vec3 &d = m.director[static_cast<std::size_t>(n)];
    Vec3 axis{0, 0, 0};
    axis[static_cast<std::size_t>(c)] = 1.0;
    // w = d x axis is the tangent that lies in the plane and is normal to the director. For d =
    // (0, 0, 1) and the x axis it is (0, 1, 0), so the rotation about y is the one to suppress.
    const Vec3 w = {d[1] * axis[2] - d[2] * axis[1], d[2] * axis[0] - d[0] * axis[2],
                    d[0] * axis[1] - d[1] * axis[0]};
    const Vec3 &a = m.v1[static_cast<std::size_t>(n)], &b = m.v2[static_cast<std::size_t>(n)];
    const double ca = a[0] * w[0] + a[1] * w[1] + a[2] * w[2];
    const double cb = b[0] * w[0] + b[1] * w[1] + b[2] * w[2];
    // Degrees of freedom 3 and 4 turn about V1 and V2, so the axis with the larger component along
    // w decides. Absolute values are compared because an axis may point against w; a tie goes to
    // V1.
    fix(m, n, std::fabs(ca) >= std::fabs(cb) ? 3 : 4);
  }
}

void point_load(Model &m, const Vec3 &at, const Vec3 &force) {
  // Only grows the vector, with zeros, so loads from earlier calls stay and further ones add to
  // them.
  m.force.resize(kDofs * m.nodes(), 0.0);
  const int n = nearest(m, at);
  for (int c = 0; c < 3; ++c) m.force[kDofs * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] += force[c];
}

// A line load of the given total, uniform along the element edges whose
// nodes all have coordinate c equal to value, as consistent nodal forces
// through the edge evaluation of the element routine.
void edge_load(Model &m, int c, double value, const Vec3 &total) {
  // Gathers in share the integral of each node's shape function along the loaded edges, then
  // scales the shares to the given total. The result adds to forces already in the model.
  m.force.resize(kDofs * m.nodes(), 0.0);
  const ElementBlock &block = m.block();
  const ElementType &type = *block.type;
  const int nn = type.nodes, edges = type.shape == host_common::Shape::triangle ? 3 : 4;
  const std::vector<int> plane = on_plane(m, c, value);
  std::vector<char> on(m.nodes(), 0);
  for (int n : plane) on[static_cast<std::size_t>(n)] = 1;
  std::vector<double> share(m.nodes(), 0.0);
  // Edge rules by integration point number: first-order types use points 2 and 3, second-order
  // types points 4, 5 and 6.
  const int first = type.order == 1 ? 2 : 4, count = type.order == 1 ? 2 : 3;
  std::vector<double> shp(static_cast<std::size_t>(2 * nn)), der(static_cast<std::size_t>(2 * nn));
  for (std::size_t e = 0; e < block.size(); ++e) {
    const int *nodes = &block.nodes[e * static_cast<std::size_t>(nn)];
    for (int edge = 1; edge <= edges; ++edge) {
      double length_sum = 0.0;
      std::vector<double> local(static_cast<std::size_t>(nn), 0.0);
      bool along = true;
      for (int k = first; k < first + count; ++k) {
        double xi[3] = {0, 0, 0}, wgt = 0.0;
        // A negative iface selects an element edge, numbered from 1. The arrays have a leading
        // dimension of 2, so the value for node j is at index 2 * j, and in der that entry is the
        // derivative along the edge.
        int iopt = EBOPT_SHAPE, iface = -edge, ncol = nn, ld = 2, ipt = k;
        type.routine(&iopt, &iface, &ncol, &ld, &ipt, xi, &wgt, shp.data(), nullptr);
        iopt = EBOPT_DERIV;
        ipt = k;
        type.routine(&iopt, &iface, &ncol, &ld, &ipt, xi, &wgt, der.data(), nullptr);
        Vec3 tangent{0, 0, 0};
        for (int j = 0; j < nn; ++j) {
          // Only nodes with a non-zero shape value take part in this edge, and one of them off the
          // plane rules the edge out. The test runs at every point because a shape function of the
          // edge can vanish at one of them.
          if (shp[static_cast<std::size_t>(2 * j)] != 0.0 && !on[static_cast<std::size_t>(nodes[j])]) along = false;
          for (int cc = 0; cc < 3; ++cc)
            tangent[cc] += der[static_cast<std::size_t>(2 * j)] * m.mesh.coords[3 * static_cast<std::size_t>(nodes[j]) + static_cast<std::size_t>(cc)];
        }
        // The length of the tangent turns the point's weight into a length of real edge, so curved
        // or unevenly spaced edges are weighted properly.
        const double dl = wgt * std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
        length_sum += dl;
        for (int j = 0; j < nn; ++j) local[static_cast<std::size_t>(j)] += shp[static_cast<std::size_t>(2 * j)] * dl;
      }
      // The contributions are held back in local until all points have been seen, so a rejected
      // edge leaves nothing in share.
      if (!along || length_sum == 0.0) continue;
      for (int j = 0; j < nn; ++j) share[static_cast<std::size_t>(nodes[j])] += local[static_cast<std::size_t>(j)];
    }
  }
  // Shape functions sum to one, so the shares sum to the loaded length. Four equal linear edges
  // across a width of 1.1 give the end nodes 0.1375 each and the inner ones 0.275, that is 1/8 and
  // 1/4 of the load.
  double length = 0.0;
  for (double s : share) length += s;
  if (length <= 0.0) throw BadInput{"no element edge carries the tip load"};
  for (std::size_t n = 0; n < m.nodes(); ++n)
    for (int cc = 0; cc < 3; ++cc) m.force[kDofs * n + static_cast<std::size_t>(cc)] += total[cc] * share[n] / length;
}

void measure(Model &m, const Vec3 &at, const Vec3 &direction) {
  m.measure_node = nearest(m, at);
  m.measure_direction = direction;
}

// --- the problems ------------------------------------------------------

constexpr double kRoofRadius = 25.0, kRoofHalfLength = 25.0, kRoofAngle = 40.0 * kPi / 180.0;
constexpr double kCylRadius = 300.0, kCylHalfLength = 300.0;
constexpr double kSphereRadius = 10.0, kHole = 18.0 * kPi / 180.0;
constexpr double kBeamLength = 12.0, kBeamWidth = 1.1;

// A cylinder about the y axis: (R sin phi, y, R cos phi).
Surface cylinder(double radius, double angle, double length) {
  // a runs along the arc and b along y, which makes P_a x P_b point outward, as the normal does.
  return {[=](double a, double b) {
            const double phi = a * angle;
            return Vec3{radius * std::sin(phi), b * length, radius * std::cos(phi)};
          },
          [=](double a, double) {
            const double phi = a * angle;
            return Vec3{std::sin(phi), 0.0, std::cos(phi)};
          }};
}

void apply_roof(Model &m) {
  symmetry(m, 0, 0.0);
  symmetry(m, 1, 0.0);
  // The end diaphragm holds the section in its own plane, x and z, and leaves y and the rotations
  // free.
  for (int n : on_plane(m, 1, kRoofHalfLength)) {
    fix(m, n, 0);
    fix(m, n, 2);
  }
  m.gravity = {0.0, 0.0, -90.0};
  // The middle of the free edge, at phi = 40 degrees and y = 0, near (16.07, 0, 19.15). Measuring
  // along -z makes sagging positive, like the reference.
  measure(m, {kRoofRadius * std::sin(kRoofAngle), 0.0, kRoofRadius * std::cos(kRoofAngle)},
          {0.0, 0.0, -1.0});
}

void apply_cylinder(Model &m) {
  symmetry(m, 0, 0.0);
  symmetry(m, 1, 0.0);
  // The third plane, z = 0, leaves one eighth of the cylinder to be meshed.
  symmetry(m, 2, 0.0);
  for (int n : on_plane(m, 1, kCylHalfLength)) {
    fix(m, n, 0);
    fix(m, n, 2);
  }
  // The load point lies on the planes x = 0 and y = 0, so this model carries a quarter of a unit
  // load.
  point_load(m, {0.0, 0.0, kCylRadius}, {0.0, 0.0, -0.25});
  measure(m, {0.0, 0.0, kCylRadius}, {0.0, 0.0, -1.0});
}

void apply_hemisphere(Model &m) {
  symmetry(m, 0, 0.0);
  symmetry(m, 1, 0.0);
  // The loads balance along z; one node holds the rigid motion there.
  fix(m, nearest(m, {kSphereRadius, 0.0, 0.0}), 2);
  // One load pulls outward along x, the other pushes inward along y. Each point lies on one
  // symmetry plane, so 1 here stands for 2 on the full shell.
  point_load(m, {kSphereRadius, 0.0, 0.0}, {1.0, 0.0, 0.0});
  point_load(m, {0.0, kSphereRadius, 0.0}, {0.0, -1.0, 0.0});
  measure(m, {kSphereRadius, 0.0, 0.0}, {1.0, 0.0, 0.0});
}

void apply_beam(Model &m, const Vec3 &direction) {
  for (int n : on_plane(m, 0, 0.0))
    for (int d = 0; d < kDofs; ++d) fix(m, n, d);
  // Every degree of freedom is clamped at x = 0. The direction is a unit vector, so the total tip
  // load is 1, and the displacement is measured along it.
  edge_load(m, 0, kBeamLength, direction);
  measure(m, {kBeamLength, 0.0, 0.0}, direction);
}

Model base(const ElementType &type, double h, double e, double nu) {
  Model m;
  m.mesh.name = type.name;
  m.material = {h, e, nu};
  return m;
}

// The five-element distorted plate of the patch tests; each quadrilateral
// split in two for the triangles, straight edges with middle nodes at the
// midpoints.
void patch_mesh(Model &m, const ElementType &type) {
  // These corners become nodes 0 to 7 for every type, and quads refers to them by number, so the
  // mesh must be empty on entry. Middle and centre nodes follow from 8 on.
  static const double xy[8][2] = {{0, 0},       {0.24, 0},    {0.24, 0.12}, {0, 0.12},
                                  {0.04, 0.02}, {0.18, 0.03}, {0.16, 0.08}, {0.08, 0.08}};
  static const int quads[5][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
  for (const auto &p : xy) m.mesh.coords.insert(m.mesh.coords.end(), {p[0], p[1], 0.0});
  std::map<std::pair<int, int>, int> middle;
  auto add_point = [&](double x, double y) {
    m.mesh.coords.insert(m.mesh.coords.end(), {x, y, 0.0});
    return static_cast<int>(m.mesh.coords.size() / 3 - 1);
  };
  auto mid = [&](int a, int b) {
    // Neighbours meet an edge in opposite senses: the first quadrilateral asks for (5, 4), the
    // last for (4, 5). Sorting the pair gives both the same node; separate ones would tear the
    // plate along that edge.
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = middle.find(key);
    if (it != middle.end()) return it->second;
    const int n = add_point(0.5 * (xy[a][0] + xy[b][0]), 0.5 * (xy[a][1] + xy[b][1]));
    middle[key] = n;
    return n;
  };
  ElementBlock block;
  block.type = &type;
  const std::string name = type.name;
  for (const auto &q : quads) {
    const int c1 = q[0], c2 = q[1], c3 = q[2], c4 = q[3];
    if (name == "ebqu4") block.nodes.insert(block.nodes.end(), {c1, c2, c3, c4});
    if (name == "ebtr3") block.nodes.insert(block.nodes.end(), {c1, c2, c3, c1, c3, c4});
    if (name == "ebqu8")
      block.nodes.insert(block.nodes.end(), {c1, c2, c3, c4, mid(c1, c2), mid(c2, c3), mid(c3, c4), mid(c4, c1)});
    if (name == "ebqu9") {
      const int centre = add_point(0.25 * (xy[c1][0] + xy[c2][0] + xy[c3][0] + xy[c4][0]),
                                   0.25 * (xy[c1][1] + xy[c2][1] + xy[c3][1] + xy[c4][1]));
      block.nodes.insert(block.nodes.end(), {c1, mid(c1, c2), c2, mid(c2, c3), c3, mid(c3, c4), c4,
                                             mid(c4, c1), centre});
    }
    if (name == "ebtr6")
      block.nodes.insert(block.nodes.end(), {c1, c2, c3, mid(c1, c2), mid(c2, c3), mid(c1, c3), c1, c3,
                                             c4, mid(c1, c3), mid(c3, c4), mid(c4, c1)});
  }
  m.mesh.blocks = {block};
  m.exact_normals.assign(m.nodes(), Vec3{0, 0, 1});
}

bool on_patch_boundary(const Vec3 &x) {
  const double tol = 1e-12;
  return std::fabs(x[0]) < tol || std::fabs(x[0] - 0.24) < tol || std::fabs(x[1]) < tol ||
         std::fabs(x[1] - 0.12) < tol;
}

// Linear displacements, hence constant membrane strains, which an element must reproduce exactly
// on any mesh. At (0.04, 0.02) u = 1e-3 * 0.05 = 5e-5, the reference of the membrane patch.
std::vector<double> membrane_field(const Model &m) {
  std::vector<double> u(kDofs * m.nodes(), 0.0);
  for (std::size_t i = 0; i < m.nodes(); ++i) {
    const Vec3 x = node(m, i);
    u[kDofs * i] = 1e-3 * (x[0] + x[1] / 2);
    u[kDofs * i + 1] = 1e-3 * (x[1] + x[0] / 2);
  }
  return u;
}

// A quadratic deflection, hence constant curvature. At (0.04, 0.02) w = 1e-3 * 0.0028 / 2 =
// 1.4e-6, the reference of the bending patch. The nodal axes must be set first.
std::vector<double> bending_field(const Model &m) {
  std::vector<double> u(kDofs * m.nodes(), 0.0);
  for (std::size_t i = 0; i < m.nodes(); ++i) {
    const Vec3 x = node(m, i);
    u[kDofs * i + 2] = 1e-3 * (x[0] * x[0] + x[0] * x[1] + x[1] * x[1]) / 2;
    // Rotation vector (dw/dy, -dw/dx, 0) on the nodal axes.
    const Vec3 theta = {1e-3 * (x[1] + x[0] / 2), -1e-3 * (x[0] + x[1] / 2), 0.0};
    const Vec3 &a = m.v1[i], &b = m.v2[i];
    u[kDofs * i + 3] = theta[0] * a[0] + theta[1] * a[1] + theta[2] * a[2];
    u[kDofs * i + 4] = theta[0] * b[0] + theta[1] * b[1] + theta[2] * b[2];
  }
  return u;
}

// Prescribes all degrees of freedom, rotations included, at the boundary nodes and none inside, so
// the solver has to find the interior. There is no load; dof picks x or z as the measured
// direction.
void apply_patch(Model &m, const std::vector<double> &field, const Vec3 &at, int dof) {
  for (std::size_t i = 0; i < m.nodes(); ++i)
    if (on_patch_boundary(node(m, i)))
      for (int d = 0; d < kDofs; ++d) fix(m, static_cast<int>(i), d, field[kDofs * i + static_cast<std::size_t>(d)]);
  measure(m, at, dof == 0 ? Vec3{1, 0, 0} : Vec3{0, 0, 1});
}

}  // namespace

std::vector<const ElementType *> shell_types() {
  std::vector<const ElementType *> out;
  for (const char *name : {"ebqu4", "ebqu8", "ebqu9", "ebtr3", "ebtr6"})
    out.push_back(host_common::find_element_type(name));
  return out;
}



// Built once, at the first call, and constant afterwards, so pointers and references into the list
// stay valid until the program ends.
const std::vector<Benchmark> &benchmarks() {
  static const std::vector<Benchmark> list = [] {
    std::vector<Benchmark> b;
    b.push_back({"scordelis-lo", "vertical displacement at the middle of the free edge", 0.3024, false,
                 [](const ElementType &type, int n) {
                   Model m = base(type, 0.25, 4.32e8, 0.0);
                   structured(m, type, n, n, cylinder(kRoofRadius, kRoofAngle, kRoofHalfLength));
                   nodal_axes(m);
                   apply_roof(m);
                   return m;
                 },
                 apply_roof, nullptr});
    b.push_back({"pinched-cylinder", "radial displacement under the load", 1.8248e-5, false,
                 [](const ElementType &type, int n) {
                   Model m = base(type, 3.0, 3e6, 0.3);
                   structured(m, type, n, n, cylinder(kCylRadius, 0.5 * kPi, kCylHalfLength));
                   nodal_axes(m);
                   apply_cylinder(m);
                   return m;
                 },
                 apply_cylinder, nullptr});
    b.push_back({"pinched-hemisphere", "radial displacement under a load, along it", 0.094, false,
                 [](const ElementType &type, int n) {
                   Model m = base(type, 0.04, 6.825e7, 0.3);
                   // The hole takes 18 degrees off the pole, so latitude runs from 0 to 72
                   // degrees.
                   const double top = 0.5 * kPi - kHole;
                   structured(m, type, n, n,
                              {[=](double a, double b) {
                                 const double psi = a * 0.5 * kPi, lam = b * top;
                                 return Vec3{kSphereRadius * std::cos(lam) * std::cos(psi),
                                             kSphereRadius * std::cos(lam) * std::sin(psi),
                                             kSphereRadius * std::sin(lam)};
                               },
                               [=](double a, double b) {
                                 const double psi = a * 0.5 * kPi, lam = b * top;
                                 return Vec3{std::cos(lam) * std::cos(psi), std::cos(lam) * std::sin(psi),
                                             std::sin(lam)};
                               }});
                   nodal_axes(m);
                   apply_hemisphere(m);
                   return m;
                 },
                 apply_hemisphere, nullptr});
    // A quarter turn over the length, 7.5 degrees per unit of x.
    const double rate = 0.5 * kPi / kBeamLength;
    const Surface helicoid{[=](double a, double b) {
                             const double x = a * kBeamLength, w = kBeamWidth * (b - 0.5), th = rate * x;
                             return Vec3{x, w * std::cos(th), w * std::sin(th)};
                           },
                           [=](double a, double b) {
                             const double x = a * kBeamLength, w = kBeamWidth * (b - 0.5), th = rate * x;
                             // P_a x P_b up to a positive factor. The first component comes from
                             // the twist and vanishes on the centre line, where w = 0.
                             const Vec3 c{-w * rate, -std::sin(th), std::cos(th)};
                             const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                             return Vec3{c[0] / l, c[1] / l, c[2] / l};
                           }};
    for (int which = 0; which < 2; ++which) {
      // At the tip the section has turned by 90 degrees, so its width lies along z and its normal
      // along y. The functions below capture by value, since dir and helicoid are gone once the
      // list is built.
      const Vec3 dir = which == 0 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
      b.push_back({which == 0 ? "twisted-beam-width" : "twisted-beam-normal",
                   which == 0 ? "tip displacement along a tip load in the width direction"
                              : "tip displacement along a tip load normal to the tip",
                   which == 0 ? 5.424e-3 : 1.754e-3, false,
                   [=](const ElementType &type, int n) {
                     Model m = base(type, 0.32, 29e6, 0.22);
                     // An even number of cells across the width puts a node on the centre line,
                     // where the tip is measured. Without the lower bound n = 4 would give one
                     // cell, and ebqu4 would have only corners there.
                     structured(m, type, n, std::max(2, n / 4), helicoid);
                     nodal_axes(m);
                     apply_beam(m, dir);
                     return m;
                   },
                   [=](Model &m) { apply_beam(m, dir); }, nullptr});
    }
    for (int which = 0; which < 2; ++which) {
      b.push_back({which == 0 ? "patch-membrane" : "patch-bending",
                   which == 0 ? "u at the interior node (0.04, 0.02)" : "w at the interior node (0.04, 0.02)",
                   which == 0 ? 5e-5 : 1.4e-6, true,
                   [=](const ElementType &type, int) {
                     // The number of elements per side is ignored, as the plate has one fixed
                     // mesh.
                     Model m = base(type, 0.001, 1e6, 0.25);
                     patch_mesh(m, type);
                     nodal_axes(m);
                     apply_patch(m, which == 0 ? membrane_field(m) : bending_field(m), {0.04, 0.02, 0.0},
                                 which == 0 ? 0 : 2);
                     return m;
                   },
                   [=](Model &m) {
                     apply_patch(m, which == 0 ? membrane_field(m) : bending_field(m), {0.04, 0.02, 0.0},
                                 which == 0 ? 0 : 2);
                   },
                   [=](const Model &m) { return which == 0 ? membrane_field(m) : bending_field(m); }});
    }
    return b;
  }();
  return list;
}

// Returns null for an unknown name, which the option parser turns into an error.
const Benchmark *find_benchmark(const std::string &name) {
  for (const Benchmark &b : benchmarks())
    if (b.name == name) return &b;
  return nullptr;
}

// The projection of the node's three displacements on the measure direction; rotations, at 3 and
// 4, play no part.
double measured_value(const Model &model, const std::vector<double> &u) {
  const std::size_t n = static_cast<std::size_t>(model.measure_node);
  double v = 0.0;
  for (int c = 0; c < 3; ++c) v += u[kDofs * n + static_cast<std::size_t>(c)] * model.measure_direction[c];
  return v;
}

double patch_error(const Model &, const std::vector<double> &u, const std::vector<double> &exact) {
  double err = 0.0, scale = 0.0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    scale = std::max(scale, std::fabs(exact[i]));
    const double d = std::fabs(u[i] - exact[i]);
    if (!(d <= err)) err = d;  // a NaN is the largest error
  }
  // One scale serves displacements and rotations alike; in the bending field the rotations, near
  // 3e-4, outweigh w, at most 5.04e-5. An exact field of zeros gives the absolute error instead of
  // a division by zero.
  return scale > 0.0 ? err / scale : err;
}

}  // namespace shell
