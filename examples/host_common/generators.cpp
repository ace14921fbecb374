/*
 * Builds structured meshes of a cylinder sector and a spherical zone, together with the exact
 * measures that belong to them. A unit cell is cut into sub-elements, GridNodes interpolates each
 * node inside them, and a map carries the grid position onto the curved geometry. Positions are
 * keyed in whole quarter cells, so a node shared by several elements is stored once; this works
 * only while one GridNodes and one Mesh serve all the cells. The whole meshes go through
 * grid_mesh, while sector_part walks a range of cells in another order and records how its nodes
 * fit into the whole grid.
 */
#include "generators.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace host_common {
namespace {

using Point = std::array<double, 3>;
using Pattern = std::vector<std::vector<Point>>;  // sub-elements of a unit cell

Point minus(const Point &a, const Point &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The scalar triple product a . (b x c): positive when the three edges form a right-handed set,
// which is all that orient asks of it.
double triple(const Point &a, const Point &b, const Point &c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
         a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Corner orders of the library's elements in the unit cell, turned so that
// every element is positively oriented in the cell's coordinates.
void orient(Shape shape, std::vector<Point> &v) {
  // Only the sign counts, taken from the edges that leave corner 0. The tetrahedron through
  // (0,0,0), (1,0,0), (1,0,1), (1,1,1) gives -1, so its corners 1 and 2 change places.
  double sign = 0.0;
  switch (shape) {
    case Shape::tetrahedron:
    case Shape::wedge:
      sign = triple(minus(v[1], v[0]), minus(v[2], v[0]), minus(v[3], v[0]));
      break;
    case Shape::pyramid:
    case Shape::hexahedron:
      // Corner 0 is joined to corners 1, 3 and 4 in both shapes; in the pyramid corner 4 is the
      // apex.
      sign = triple(minus(v[1], v[0]), minus(v[3], v[0]), minus(v[4], v[0]));
      break;
    case Shape::triangle:
      sign = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[1][1] - v[0][1]) * (v[2][0] - v[0][0]);
      break;
    case Shape::quadrilateral:
      sign = (v[1][0] - v[0][0]) * (v[3][1] - v[0][1]) - (v[1][1] - v[0][1]) * (v[3][0] - v[0][0]);
      break;
  }
  if (sign > 0.0) return;
  switch (shape) {
    case Shape::tetrahedron:
    case Shape::triangle: std::swap(v[1], v[2]); break;
    // Both triangles turn together, so that corners 3 to 5 stay above corners 0 to 2.
    case Shape::wedge: std::swap(v[1], v[2]); std::swap(v[4], v[5]); break;
    case Shape::pyramid:
    case Shape::quadrilateral: std::swap(v[1], v[3]); break;
    // The upper face turns with the lower one, so that corner n + 4 stays above corner n.
    case Shape::hexahedron: std::swap(v[1], v[3]); std::swap(v[5], v[7]); break;
  }
}

// A cut across a face of the cell runs the same way on the opposite face, so the elements of
// neighbouring cells meet in the same nodes. The corner order given here need not be positively
// oriented: add_cell passes each sub-element through orient.
Pattern cell_pattern(Shape shape) {
  const Point c000{0, 0, 0}, c100{1, 0, 0}, c110{1, 1, 0}, c010{0, 1, 0};
  const Point c001{0, 0, 1}, c101{1, 0, 1}, c111{1, 1, 1}, c011{0, 1, 1};
  switch (shape) {
    case Shape::hexahedron:
      return {{c000, c100, c110, c010, c001, c101, c111, c011}};
    case Shape::wedge:  // the cell's base cut along its diagonal, extruded
      return {{c000, c100, c110, c001, c101, c111}, {c000, c110, c010, c001, c111, c011}};
    case Shape::tetrahedron: {  // six around the main diagonal
      Pattern out;
      // Each permutation is a path of three cell edges from c000 to c111: {1, 2, 0} steps along y,
      // then z, then x, and gives the corners (0,0,0), (0,1,0), (0,1,1), (1,1,1).
      const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
      for (const auto &a : axes) {
        Point p1{0, 0, 0}, p2{0, 0, 0};
        p1[static_cast<std::size_t>(a[0])] = 1;
        p2 = p1;
        p2[static_cast<std::size_t>(a[1])] = 1;
        out.push_back({c000, p1, p2, c111});
      }
      return out;
    }
    case Shape::pyramid: {  // one on each face of the cell, apex at its centre
      const Point centre{0.5, 0.5, 0.5};
      return {{c000, c100, c110, c010, centre}, {c001, c101, c111, c011, centre},
              {c000, c100, c101, c001, centre}, {c010, c110, c111, c011, centre},
              {c000, c010, c011, c001, centre}, {c100, c110, c111, c101, centre}};
    }
    case Shape::quadrilateral:
      return {{c000, c100, c110, c010}};
    case Shape::triangle:
      return {{c000, c100, c110}, {c000, c110, c010}};
  }
  return {};
}

// Places the nodes of structured grid cells: every node at its position in
// the grid (the linear sibling's functions at the node's natural
// coordinates, on the cell pattern's corners), mapped onto the exact
// geometry. Nodes at the same grid position are one node.
class GridNodes {
 public:
  explicit GridNodes(const ElementType &type) : type_(type), pattern_(cell_pattern(type.shape)) {
    const Topology topo = topology(type);
    // The weights depend on the element type alone, so they are computed once and reused for every
    // sub-element of every cell. A mid-edge node, for instance, gets one half on each end of its
    // edge.
    for (const auto &xi : topo.natural) weights_.push_back(linear_functions(type, xi));
  }

  // Adds the elements of cell (i, j, k) to the block; fresh nodes get the
  // next numbers, and new_node(key) is told of each (the key is the
  // node's grid position in quarter cells, which resolve mid-edge nodes
  // and the pyramids' centre).
  template <typename Map, typename NewNode>
  void add_cell(int i, int j, int k, Map exact_position, NewNode new_node, Mesh &mesh,
                ElementBlock &block) {
    // A copy, because orient swaps corners in place and the pattern must stay as it is for the
    // next cell.
    for (std::vector<Point> corners : pattern_) {
      orient(type_.shape, corners);
      for (const std::vector<double> &w : weights_) {
        Point p{0, 0, 0};
        for (std::size_t c = 0; c < corners.size(); ++c)
          for (std::size_t d = 0; d < 3; ++d) p[d] += w[c] * corners[c][d];
        p = {p[0] + i, p[1] + j, p[2] + k};
        // Rounding to whole quarters makes the key independent of roundoff in the weights: a node
        // at 0.25 in cell 1 has position 1.25 and key 5, whichever element reaches it.
        const std::array<long long, 3> key{std::llround(4 * p[0]), std::llround(4 * p[1]),
                                            std::llround(4 * p[2])};
        // The number offered is the count of nodes before this one is added, so numbers are
        // consecutive from 0 and match the order of mesh.coords. It is ignored when the position
        // is already known.
        auto [it, fresh] = index_.try_emplace(key, static_cast<int>(mesh.node_count()));
        if (fresh) {
          // The position is rebuilt from the key, not taken from p, so the coordinates do not
          // depend on which element came first.
          const Point x = exact_position(Point{key[0] / 4.0, key[1] / 4.0, key[2] / 4.0});
          mesh.coords.insert(mesh.coords.end(), x.begin(), x.end());
          new_node(key);
        }
        block.nodes.push_back(it->second);
      }
    }
  }

 private:
  // Held by reference: the type must outlive the grid.
  const ElementType &type_;
  Pattern pattern_;
  std::vector<std::vector<double>> weights_;  // per node, on the corners
  std::map<std::array<long long, 3>, int> index_;
};

// Cells run with i fastest, then j, then k, which fixes the numbering of elements and nodes. The
// block keeps the address of type, so the type must outlive the mesh too.
template <typename Map>
Mesh grid_mesh(const ElementType &type, const std::array<int, 3> &cells, Map exact_position) {
  Mesh mesh;
  ElementBlock block;
  block.type = &type;
  GridNodes grid(type);
  for (int k = 0; k < cells[2]; ++k)
    for (int j = 0; j < cells[1]; ++j)
      for (int i = 0; i < cells[0]; ++i)
        grid.add_cell(i, j, k, exact_position, [](const std::array<long long, 3> &) {}, mesh, block);
  mesh.blocks.push_back(std::move(block));
  return mesh;
}

// Doubles with each level: 1, 2, 4 for levels 1, 2, 3. The level must be at least 1, since a shift
// by a negative count is undefined.
int cells_per_unit(int level) { return 1 << (level - 1); }

}  // namespace

Exact exact_sector(const Sector &s) {
  Exact e;
  const double a = s.inner, b = s.outer, h = s.height, t = s.angle;
  const double volume = t / 2 * (b * b - a * a) * h;
  // The integral of r^2 over the radius, times the height; the angle adds sin t for x and 1 - cos
  // t for y. With the defaults m is 7/3 and the volume 2.356, so both centroid coordinates are
  // 0.990. A sector of zero volume would divide by zero.
  const double m = (b * b * b - a * a * a) / 3 * h;
  e.volume = volume;
  e.centroid = std::array<double, 3>{m * std::sin(t) / volume, m * (1 - std::cos(t)) / volume,
                                     h / 2};
  // The two curved walls, the two flat cuts at the ends of the angle, then top and bottom
  // together: 4.712 + 2 + 4.712 = 11.425 with the defaults.
  e.area = t * (a + b) * h + 2 * (b - a) * h + t * (b * b - a * a);
  e.length = b;
  return e;
}

Exact exact_zone(const Zone &z) {
  Exact e;
  const double r = z.radius, t0 = z.polar_from, t1 = z.polar_to, p = z.angle;
  const double area = r * r * p * (std::cos(t0) - std::cos(t1));
  // Integrals of sin^2 and of sin cos over the polar angle.
  const double sin2 = (t1 - t0) / 2 - (std::sin(2 * t1) - std::sin(2 * t0)) / 4;
  // With the defaults this is (1 - 0.25) / 2 = 0.375 and the area is 1.360, which puts the
  // centroid at z = 1.571 * 0.375 / 1.360 = 0.433.
  const double sincos = (std::sin(t1) * std::sin(t1) - std::sin(t0) * std::sin(t0)) / 2;
  const double r3 = r * r * r;
  e.area = area;
  e.surface_centroid = std::array<double, 3>{r3 * sin2 * std::sin(p) / area,
                                             r3 * sin2 * (1 - std::cos(p)) / area,
                                             r3 * p * sincos / area};
  e.length = r;
  return e;
}

namespace {

// Radius, angle and height, in that order: level 2 gives 4 x 8 x 2, which is 64 cells with 8 in
// each slab of the angle.
std::array<int, 3> sector_cells(int level) {
  const int n = cells_per_unit(level);
  return {2 * n, 4 * n, n};
}

// Grid position (in cells) to the point of the sector.
struct SectorMap {
  const Sector &s;
  std::array<int, 3> cells;
  Point operator()(const Point &p) const {
    const double r = s.inner + (s.outer - s.inner) * p[0] / cells[0];
    const double t = s.angle * p[1] / cells[1];
    return Point{r * std::cos(t), r * std::sin(t), s.height * p[2] / cells[2]};
  }
};

void describe_sector(const ElementType &type, const std::array<int, 3> &cells, const Sector &s,
                     Mesh &mesh) {
  mesh.name = std::string("sector-") + type.name;
  mesh.geometry = "thick-walled cylinder sector: radii 1 to 2, a quarter turn, height 1";
  mesh.description = std::to_string(cells[0]) + " x " +
                     std::to_string(cells[1]) + " x " + std::to_string(cells[2]) + " cells";
  mesh.exact = exact_sector(s);
}

}  // namespace

Mesh sector_mesh(const ElementType &type, int level, const Sector &s) {
  const std::array<int, 3> cells = sector_cells(level);
  Mesh mesh = grid_mesh(type, cells, SectorMap{s, cells});
  describe_sector(type, cells, s, mesh);
  return mesh;
}

std::size_t sector_cell_count(int level) {
  const std::array<int, 3> cells = sector_cells(level);
  return static_cast<std::size_t>(cells[0]) * static_cast<std::size_t>(cells[1]) *
         static_cast<std::size_t>(cells[2]);
}

std::size_t sector_slab_cells(int level) {
  const std::array<int, 3> cells = sector_cells(level);
  return static_cast<std::size_t>(cells[0]) * static_cast<std::size_t>(cells[2]);
}

SectorPart sector_part(const ElementType &type, int level, std::size_t first, std::size_t last,
                       const Sector &s) {
  const std::array<int, 3> cells = sector_cells(level);
  // Node positions along each direction in quarter cells, both ends included: 9, 17 and 5 at level
  // 1.
  const long long q[3] = {4LL * cells[0] + 1, 4LL * cells[1] + 1, 4LL * cells[2] + 1};
  SectorPart part;
  ElementBlock block;
  block.type = &type;
  GridNodes grid(type);
  // The lowest cell index of the cells whose closure holds the node, along
  // one direction.
  auto lowest = [&](long long key, int d) {
    // A node on the plane between two cells belongs to the lower one: key 4 gives cell 0, key 5
    // gives cell 1, and key 0 stays in cell 0.
    const long long c = key % 4 == 0 && key > 0 ? key / 4 - 1 : key / 4;
    return std::min<long long>(c, cells[static_cast<std::size_t>(d)] - 1);
  };
  const std::size_t c0 = static_cast<std::size_t>(cells[0]), c2 = static_cast<std::size_t>(cells[2]);
  for (std::size_t c = first; c < last; ++c) {
    // Splits the index with the radius fastest, then height, then angle. At level 2, cell 13 is i
    // = 1, k = 1, j = 1. The range must end at or before sector_cell_count(level).
    const int i = static_cast<int>(c % c0), k = static_cast<int>(c / c0 % c2),
              j = static_cast<int>(c / (c0 * c2));
    grid.add_cell(i, j, k, SectorMap{s, cells},
                  [&](const std::array<long long, 3> &key) {
                    // Called once for each fresh node, so key and first_cell run parallel to the
                    // part's own node numbers. Like the cell index, the key counts radius, then
                    // height, then angle: at level 1 the position (4, 8, 0) becomes 4 + 9 * (0 + 5
                    // * 8) = 364.
                    part.key.push_back(key[0] + q[0] * (key[2] + q[2] * key[1]));
                    part.first_cell.push_back(static_cast<std::size_t>(
                        lowest(key[0], 0) + cells[0] * (lowest(key[2], 2) + cells[2] * lowest(key[1], 1))));
                  },
                  part.mesh, block);
  }
  part.mesh.blocks.push_back(std::move(block));
  describe_sector(type, cells, s, part.mesh);
  return part;
}

Mesh zone_mesh(const ElementType &type, int level, const Zone &z) {
  const int n = cells_per_unit(level);
  const std::array<int, 3> cells{3 * n, 3 * n, 1};
  // First natural direction down the meridian, second along the parallel:
  // t1 x t2 points away from the centre.
  Mesh mesh = grid_mesh(type, cells, [&](const Point &p) {
    // Linear in the grid position, so a mid-edge node also lands on the sphere: at level 1, p[0] =
    // 1.5 gives 30 + 60 * 1.5 / 3 = 60 degrees.
    const double polar = z.polar_from + (z.polar_to - z.polar_from) * p[0] / cells[0];
    const double azimuth = z.angle * p[1] / cells[1];
    return Point{z.radius * std::sin(polar) * std::cos(azimuth),
                 z.radius * std::sin(polar) * std::sin(azimuth), z.radius * std::cos(polar)};
  });
  mesh.name = std::string("zone-") + type.name;
  mesh.geometry = "spherical zone: radius 1, polar angle 30 to 90 degrees, a quarter turn";
  mesh.description = std::to_string(cells[0]) + " x " +
                     std::to_string(cells[1]) + " cells";
  mesh.exact = exact_zone(z);
  return mesh;
}

std::vector<Mesh> embedded_meshes(int level) {
  std::vector<Mesh> out;
  for (const ElementType &type : element_types())
    out.push_back(type.dim == 3 ? sector_mesh(type, level) : zone_mesh(type, level));
  return out;
}

}  // namespace host_common
