/*
 * Integrates volume, area, first moments and surface flux over a mesh by calling the library's
 * element routines at the integration points, one block of elements at a time. measure() first
 * fills one row per element block, through measure_solids or add_surfaces, then add_boundary finds
 * the outer faces of the solids and adds their area, flux and flags to the same rows, and last the
 * rows are summed into totals for solids and for surfaces. Rows and mesh blocks share their index
 * throughout, so their order must not change in between.
 */
#include "measure.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

#include "block_arrays.hpp"

namespace mesh_properties {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The library takes its counts as int, so a block must hold no more elements than an int can
// express.
int as_int(std::size_t n) { return static_cast<int>(n); }

// The stride is the distance between components: 1 for a plain vector, the number of elements for
// an array with the element index innermost.
double length3(const double *v, std::size_t stride) {
  return std::sqrt(v[0] * v[0] + v[stride] * v[stride] + v[2 * stride] * v[2 * stride]);
}

// |t1 x t2| of element e from ebitno's frame(nel, 3, 3).
double area_element(const std::vector<double> &frame, std::size_t e, std::size_t nel) {
  // The element index runs fastest, so component c of tangent t is at e + c * nel + 3 * t * nel.
  // The third vector of the frame is not used.
  const double a[3] = {frame[e], frame[e + nel], frame[e + 2 * nel]};
  const double b[3] = {frame[e + 3 * nel], frame[e + 4 * nel], frame[e + 5 * nel]};
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  return length3(c, 1);
}

void start_row(TypeResult &row, const ElementBlock &block) {
  row.type = block.type;
  row.elements = block.size();
  // Opposite infinities let the first value met replace both limits. A row without elements would
  // keep them, so measure() sets them to 0 in that case.
  row.det_min = kInf;
  row.det_max = -kInf;
  row.element_min_det.assign(row.elements, kInf);
  row.element_flag.assign(row.elements, 0);
}

// Volume, first moments and determinants of a block of solids: at every
// point of the rule, ebudnx for the determinants and global derivatives and
// ebux for the position. Sums are formed per element first, so that the
// totals do not depend on the block size.
void measure_solids(const Mesh &mesh, const ElementBlock &block,
                    std::size_t block_size, TypeResult &row) {
  const ElementType &type = *block.type;
  const std::vector<PointData> points = rule_points(type);
  const std::vector<std::size_t> elements = all_elements(block);
  const int nnode = type.nodes, ndim = 3;
  std::vector<double> coor, dglob, jac, det, pos;
  for (std::size_t first = 0; first < elements.size(); first += block_size) {
    // The last block may be shorter: 10 elements with block_size 4 go as 4, 4 and 2. The arrays
    // are resized each time because n is also the stride inside them.
    const std::size_t n = std::min(block_size, elements.size() - first);
    const int nel = as_int(n);
    gather_block(mesh.coords, block, &elements[first], n, coor);
    dglob.resize(n * 3 * static_cast<std::size_t>(nnode));
    jac.resize(n * 9);
    det.resize(n);
    pos.resize(n * 3);
    std::vector<double> volume(n, 0.0), moment(3 * n, 0.0), gradient(n);
    for (const PointData &p : points) {
      ebudnx(&nel, &ndim, &nnode, &nnode, coor.data(), p.dnat.data(), dglob.data(),
             jac.data(), det.data());
      ebux(&nel, &nnode, coor.data(), p.shp.data(), pos.data());
      for (std::size_t e = 0; e < n; ++e) {
        const double d = det[e];
        double &least = row.element_min_det[first + e];
        // Recorded before the singular points are skipped, so a zero determinant still shows in
        // the limits and in the count of non-positive elements.
        least = std::min(least, d);
        row.det_min = std::min(row.det_min, d);
        row.det_max = std::max(row.det_max, d);
        if (d == 0.0) continue;  // singular: nothing to add, nothing to trust
        // A negative determinant is not skipped: it takes volume and moment away, so an inverted
        // element lowers the totals as well as being counted.
        const double dv = p.weight * d;
        volume[e] += dv;
        for (std::size_t c = 0; c < 3; ++c) moment[3 * e + c] += dv * pos[e + c * n];
      }
      // The global derivatives reproduce the coordinates, dx_j/dx_i = delta
      // (element innermost, like the library's own loops).
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
          // Sums dN_k/dx_i * x_j over the nodes k for all elements of the block at once. For i = j
          // the result should be 1, otherwise 0; the largest deviation is kept, from points with a
          // positive determinant only.
          std::fill(gradient.begin(), gradient.end(), 0.0);
          for (std::size_t k = 0; k < static_cast<std::size_t>(nnode); ++k) {
            const double *dg = &dglob[i * n + k * 3 * n];
            const double *x = &coor[j * n + k * 3 * n];
            for (std::size_t e = 0; e < n; ++e) gradient[e] += dg[e] * x[e];
          }
          for (std::size_t e = 0; e < n; ++e)
            if (det[e] > 0.0)
              row.gradient_residual = std::max(
                  row.gradient_residual, std::fabs(gradient[e] - (i == j ? 1.0 : 0.0)));
        }
    }
    for (std::size_t e = 0; e < n; ++e) {
      row.measure += volume[e];
      for (std::size_t c = 0; c < 3; ++c) row.moment[c] += moment[3 * e + c];
      // Tests the smallest value over the points, so an element counts once however many of its
      // points are non-positive.
      if (!(row.element_min_det[first + e] > 0.0)) {
        ++row.nonpositive;
        row.element_flag[first + e] = 1;
      }
    }
  }
}

// Area, first moments and the flux of x.n of a block of surface elements,
// or of the faces iface of a block of solids (elements lists the owners):
// ebitno for the tangents and the degeneracy flags, ebicno for the unit
// normals, ebux for the position. Per element: area, first moments, flux,
// flag, and the smallest and largest |t1 x t2| at the points.
struct SurfaceSums {
  std::vector<double> area, flux, least, most;
  std::vector<std::array<double, 3>> moment;
  std::vector<int> flag;
};

// Results are indexed by position in elements, not by element number. A caller passing a subset,
// as add_boundary does, must map them back through the same list. iface is 0 for surface elements
// and counts from 1 for the faces of solids.
SurfaceSums measure_surface(const Mesh &mesh, const ElementBlock &block,
                            const std::vector<std::size_t> &elements, int iface,
                            std::size_t block_size) {
  const ElementType &type = *block.type;
  const std::vector<PointData> points = rule_points(type, iface);
  const int nnode = type.nodes, ldder = 2;
  const std::size_t total = elements.size();
  SurfaceSums out{std::vector<double>(total, 0.0), std::vector<double>(total, 0.0),
                  std::vector<double>(total, kInf), std::vector<double>(total, -kInf),
                  std::vector<std::array<double, 3>>(total, {0.0, 0.0, 0.0}),
                  std::vector<int>(total, 0)};
  std::vector<double> coor, frame, vnor, pos;
  std::vector<int> iflag;
  for (std::size_t first = 0; first < total; first += block_size) {
    const std::size_t n = std::min(block_size, total - first);
    const int nel = as_int(n);
    gather_block(mesh.coords, block, &elements[first], n, coor);
    frame.resize(9 * n);
    vnor.resize(3 * n);
    pos.resize(3 * n);
    // Cleared once per block and read after its last point; clearing it inside the loop over
    // points would lose what earlier points had flagged.
    iflag.assign(n, 0);
    for (const PointData &p : points) {
      ebitno(&nel, &ldder, &nnode, coor.data(), p.dnat.data(), iflag.data(), frame.data());
      ebicno(&nel, &ldder, &nnode, coor.data(), p.dnat.data(), vnor.data());
      ebux(&nel, &nnode, coor.data(), p.shp.data(), pos.data());
      for (std::size_t e = 0; e < n; ++e) {
        const double j = area_element(frame, e, n);
        const std::size_t at = first + e;
        out.least[at] = std::min(out.least[at], j);
        out.most[at] = std::max(out.most[at], j);
        // j is a length and cannot be negative, so this drops points where the tangents are
        // parallel or vanish, and those where j is NaN. least has already taken the zero.
        if (!(j > 0.0)) continue;
        const double da = p.weight * j;
        out.area[at] += da;
        double xn = 0.0;
        for (std::size_t c = 0; c < 3; ++c) {
          out.moment[at][c] += da * pos[e + c * n];
          xn += pos[e + c * n] * vnor[e + c * n];
        }
        // By the divergence theorem the flux of x through a closed surface with outward normals is
        // three times the enclosed volume. For a unit cube at the origin the faces x = 1, y = 1
        // and z = 1 give 1 each and the others 0, so 3 in all; inward normals would turn the sign.
        out.flux[at] += da * xn;
      }
    }
    for (std::size_t e = 0; e < n; ++e) out.flag[first + e] = iflag[e];
  }
  return out;
}

void add_surfaces(const Mesh &mesh, const ElementBlock &block, std::size_t block_size,
                  TypeResult &row) {
  const SurfaceSums sums = measure_surface(mesh, block, all_elements(block), 0, block_size);
  for (std::size_t e = 0; e < row.elements; ++e) {
    row.measure += sums.area[e];
    row.flux += sums.flux[e];
    for (std::size_t c = 0; c < 3; ++c) row.moment[c] += sums.moment[e][c];
    row.det_min = std::min(row.det_min, sums.least[e]);
    row.det_max = std::max(row.det_max, sums.most[e]);
    row.element_min_det[e] = sums.least[e];
    const bool nonpositive = !(sums.least[e] > 0.0);
    // The two counts are independent, so an element with zero area and a raised flag adds to both,
    // while its element_flag is simply 1.
    row.nonpositive += nonpositive ? 1 : 0;
    row.flagged += sums.flag[e] ? 1 : 0;
    row.element_flag[e] = (nonpositive || sums.flag[e]) ? 1 : 0;
  }
}

// Faces of the solids that no other element shares, by the sorted corner
// nodes; grouped by block and face number, in the order met.
struct BoundaryFace {
  std::size_t block, element;
  int iface;
};

// Corner node indices in ascending order, with -1 in the last place for a triangle, so a triangle
// can never equal a quadrilateral. Both == and the hash depend on the order, so keys must be
// sorted before lookup.
struct FaceKey {
  std::array<int, 4> corners;
  bool operator==(const FaceKey &o) const { return corners == o.corners; }
};
struct FaceKeyHash {
  std::size_t operator()(const FaceKey &k) const {
    std::size_t h = 1469598103934665603ull;
    // Adding 1 turns the padding -1 into 0 before the conversion to an unsigned type.
    for (int v : k.corners) h = (h ^ static_cast<std::size_t>(v + 1)) * 1099511628211ull;
    return h;
  }
};

// Insertion sort of the first n of four corners.
void sort_corners(std::array<int, 4> &c, int n) {
  // Limited to the n real corners so that the padding stays at the end: 7, 3, 9, -1 with n = 3
  // becomes 3, 7, 9, -1.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && c[static_cast<std::size_t>(j - 1)] > c[static_cast<std::size_t>(j)]; --j)
      std::swap(c[static_cast<std::size_t>(j - 1)], c[static_cast<std::size_t>(j)]);
}

std::vector<BoundaryFace> boundary_faces(const Mesh &mesh,
                                         const std::vector<Topology> &topologies) {
  struct Seen {
    BoundaryFace face;
    int count;
  };
  std::unordered_map<FaceKey, Seen, FaceKeyHash> seen;
  // Keeps the keys in the order first met, since iterating over the hash map would give an
  // unspecified order and with it a different order of summation.
  std::vector<FaceKey> order;
  for (std::size_t b = 0; b < mesh.blocks.size(); ++b) {
    const ElementBlock &block = mesh.blocks[b];
    if (block.type->dim != 3) continue;
    const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
    for (std::size_t e = 0; e < block.size(); ++e) {
      const auto &faces = topologies[b].faces;
      for (std::size_t f = 0; f < faces.size(); ++f) {
        FaceKey key{{-1, -1, -1, -1}};
        for (int k = 0; k < faces[f].corners; ++k)
          key.corners[static_cast<std::size_t>(k)] =
              block.nodes[e * nnode + static_cast<std::size_t>(faces[f].nodes[static_cast<std::size_t>(k)])];
        sort_corners(key.corners, faces[f].corners);
        // Starts at 0 because the line after next counts every visit, the first included. The
        // stored owner is that of the first visit, which is enough: a face is used only if it was
        // met once. Face numbers start from 1.
        auto [it, fresh] = seen.try_emplace(key, Seen{{b, e, static_cast<int>(f) + 1}, 0});
        if (fresh) order.push_back(key);
        ++it->second.count;
      }
    }
  }
  std::vector<BoundaryFace> out;
  for (const FaceKey &key : order) {
    const Seen &s = seen.at(key);
    if (s.count == 1) out.push_back(s.face);
  }
  // Brings together the faces that one call of measure_surface can handle, namely same block and
  // same face number. Being stable, it leaves the elements within a group in ascending order.
  std::stable_sort(out.begin(), out.end(), [](const BoundaryFace &a, const BoundaryFace &b) {
    return a.block != b.block ? a.block < b.block : a.iface < b.iface;
  });
  return out;
}

void add_boundary(const Mesh &mesh, std::size_t block_size, MeshResult &result) {
  std::vector<Topology> topologies;
  // Surface blocks get an empty Topology as a placeholder, so that topologies[b] still belongs to
  // blocks[b].
  for (const ElementBlock &block : mesh.blocks)
    topologies.push_back(block.type->dim == 3 ? topology(*block.type) : Topology{});
  const std::vector<BoundaryFace> faces = boundary_faces(mesh, topologies);
  // Each pass handles one run of equal block and face number, from i up to j, and continues at j.
  // The inner loop always takes at least face i, so the loop advances.
  for (std::size_t i = 0; i < faces.size();) {
    std::size_t j = i;
    std::vector<std::size_t> owners;
    while (j < faces.size() && faces[j].block == faces[i].block &&
           faces[j].iface == faces[i].iface)
      owners.push_back(faces[j++].element);
    const ElementBlock &block = mesh.blocks[faces[i].block];
    TypeResult &row = result.rows[faces[i].block];
    const SurfaceSums sums = measure_surface(mesh, block, owners, faces[i].iface, block_size);
    for (std::size_t k = 0; k < owners.size(); ++k) {
      row.boundary_area += sums.area[k];
      row.boundary_flux += sums.flux[k];
      ++row.boundary_faces;
      if (sums.flag[k]) {
        // Counts faces here, not elements: a solid with two flagged faces adds 2 to flagged but
        // marks a single entry of element_flag.
        ++row.flagged;
        row.element_flag[owners[k]] = 1;
      }
    }
    i = j;
  }
}

void total(const TypeResult &row, Totals &t) {
  t.elements += row.elements;
  t.measure += row.measure;
  // centroid holds the summed first moments until finish() divides them by the measure, so
  // finish() must run once, after the last row.
  for (std::size_t c = 0; c < 3; ++c) t.centroid[c] += row.moment[c];
  t.boundary_area += row.boundary_area;
  t.flux += row.type->dim == 3 ? row.boundary_flux : row.flux;
  t.nonpositive += row.nonpositive;
  t.flagged += row.flagged;
}

void finish(Totals &t) {
  // Totals with zero measure, such as the surfaces of a mesh that has none, get a centroid of 0
  // instead of a division by zero.
  for (double &c : t.centroid) c = t.measure != 0.0 ? c / t.measure : 0.0;
}

}  // namespace

MeshResult measure(const Mesh &mesh, std::size_t block_size) {
  // A block size of 0 would leave the block loops standing still, as they advance by this amount.
  block_size = std::max<std::size_t>(block_size, 1);
  MeshResult result;
  for (const ElementBlock &block : mesh.blocks) {
    TypeResult row;
    start_row(row, block);
    if (block.type->dim == 3) {
      measure_solids(mesh, block, block_size, row);
    } else {
      add_surfaces(mesh, block, block_size, row);
    }
    if (row.elements == 0) row.det_min = row.det_max = 0.0;
    result.rows.push_back(std::move(row));
  }
  // Needs all rows in place, since it adds to them by block index, and must precede the totals,
  // which read the boundary sums and the flagged counts.
  add_boundary(mesh, block_size, result);
  for (const TypeResult &row : result.rows) {
    if (row.type->dim == 3) {
      result.has_solids = true;
      total(row, result.solids);
    } else {
      result.has_surfaces = true;
      total(row, result.surfaces);
    }
  }
  finish(result.solids);
  finish(result.surfaces);
  return result;
}

}  // namespace mesh_properties
