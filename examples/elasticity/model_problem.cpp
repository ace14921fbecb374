/*
 * Turns a mesh, its physical groups and an optional problem file into an elasticity problem with
 * materials per block, supports, equation numbers and a nodal load vector. make_model_problem
 * drives the work: it settles and checks the conditions, renumbers the nodes, splits the blocks by
 * material, and then works out supports and surface loads, which need the final node numbers and
 * block indices. Input it cannot accept throws InputError. The resultant functions measure how
 * closely a coupling's nodal forces reproduce the load asked for, and free_rigid_motions tests the
 * finished supports for motions left unheld.
 */
#include "model_problem.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "input_error.hpp"
#include "sparse_cholesky.hpp"

namespace elasticity {
namespace {

using host_common::InputError;
using host_common::PhysicalGroup;

using Corners = std::array<int, 4>;  // sorted, -1 where a triangle has none

std::string group_label(const PhysicalGroup &g) {
  return std::string("physical ") + host_common::dimension_name(g.dim) + " '" + g.name + "'";
}

// The conditions of every group: from the problem file where it names the
// group, else from the group's name; a point group a coupling names may say
// nothing.
std::vector<Conditions> group_conditions(const std::vector<PhysicalGroup> &groups,
                                         const ProblemFile *file, const std::string &model) {
  std::vector<Conditions> out(groups.size());
  // Marks the groups whose conditions are settled, so that a group named in the problem file is
  // not parsed again from its name, and one settled by neither can be reported.
  std::vector<char> said(groups.size(), 0);
  if (file)
    for (const ProblemLine &line : file->groups) {
      bool found = false;
      // The loop does not stop at the first match: one line applies to groups of that name in
      // whatever dimension, and a later line for the same name replaces an earlier one.
      for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups[g].name == line.name) {
          out[g] = line.conditions;
          said[g] = 1;
          found = true;
        }
      if (!found)
        throw InputError("problem file '" + file->path + "' line " + std::to_string(line.line) +
                         ": the model '" + model + "' has no physical group '" + line.name + "'");
    }
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!said[g] && names_conditions(groups[g].name)) {
      out[g] = parse_conditions(groups[g].name, group_label(groups[g]));
      said[g] = 1;
    }
  // The coupled names must be complete before the checks below, since a surface may name a point
  // that stands earlier in the list.
  std::set<std::string> coupled;
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (out[g].coupling) coupled.insert(*out[g].coupling);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const PhysicalGroup &group = groups[g];
    const Conditions &c = out[g];
    const std::string label = group_label(group);
    const bool named_point = group.dim == 0 && coupled.count(group.name) > 0;
    if (!said[g] && !named_point)
      throw InputError(label + " carries nothing: its name is no list of conditions" +
                       std::string(file ? " and the problem file does not name it"
                                        : " and there is no problem file") +
                       " (write 'ignore' for a group that carries nothing)");
    // An ignored group skips the dimension checks, so conditions that would not suit its dimension
    // raise no error.
    if (c.ignore) continue;
    if (group.dim != 2 && c.surface_only())
      throw InputError(label + ": '" + c.text + "' applies to surfaces, not to a " +
                       host_common::dimension_name(group.dim) +
                       (group.dim < 2 ? " (its nodes take fixed, fixed_x, fixed_y, fixed_z)" : ""));
    if (group.dim == 3 && c.surface_terms())
      throw InputError(label + ": '" + c.text + "' applies to surfaces, curves and points, not to a volume");
    if (group.dim != 3 && c.volume_terms())
      throw InputError(label + ": '" + c.text + "' (a material) applies to volumes, not to a " +
                       host_common::dimension_name(group.dim));
    if (group.dim != 0 && c.point_terms())
      throw InputError(label + ": '" + c.text +
                       "' acts at a reference point (a physical point that a coupling names)");
    if (group.dim == 0 && c.point_terms() && !named_point)
      throw InputError(label + ": a force or moment needs a surface with coupling=" + group.name);
  }
  // A coupling must resolve to exactly one physical point holding exactly one node.
  // make_model_problem relies on this: it takes the point's front node as the reference and builds
  // one coupling per match.
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (out[g].coupling) {
      std::size_t points = 0;
      for (const PhysicalGroup &p : groups)
        if (p.dim == 0 && p.name == *out[g].coupling) {
          ++points;
          if (p.nodes.size() != 1)
            throw InputError(group_label(p) + ": a reference point holds one node, not " +
                             std::to_string(p.nodes.size()));
        }
      if (points != 1)
        throw InputError(group_label(groups[g]) + ": coupling=" + *out[g].coupling + " needs one " +
                         "physical point of that name, and the model has " + std::to_string(points));
    }
  return out;
}

// Each block's elements sorted by the Morton key of their first node,
// nodes and tags alike.
void in_curve_order(Mesh &mesh) {
  // The box starts inverted, so the first node sets both bounds. It spans all the mesh's nodes,
  // including those the renumbering later drops.
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (std::size_t n = 0; n < mesh.node_count(); ++n)
    for (std::size_t c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], mesh.coords[3 * n + c]);
      hi[c] = std::max(hi[c], mesh.coords[3 * n + c]);
    }
  // The Morton key interleaves 21 bits of each coordinate into 63 bits, x highest in each triple,
  // so elements with close keys tend to lie close in space.
  auto key = [&](const double *x) {
    std::uint64_t k = 0;
    std::uint32_t q[3];
    for (std::size_t c = 0; c < 3; ++c) {
      // A mesh flat in one direction would divide by zero here; with a span of 1 that coordinate
      // is 0 for every node and does not affect the order.
      const double span = hi[c] > lo[c] ? hi[c] - lo[c] : 1.0;
      // Scales to 2^21 cells per direction. The middle of the box gives 0.5 * 2097152 = 1048576,
      // which sets only the top bit; the upper bound gives 2097152, one bit too many, and is
      // clamped to 2097151.
      q[c] = static_cast<std::uint32_t>(std::min(2097151.0, std::floor((x[c] - lo[c]) / span * 2097152.0)));
    }
    for (int bit = 20; bit >= 0; --bit)
      for (std::size_t c = 0; c < 3; ++c) k = (k << 1) | ((q[c] >> bit) & 1u);
    return k;
  };
  for (ElementBlock &b : mesh.blocks) {
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    std::vector<std::pair<std::uint64_t, std::size_t>> order(b.size());
    for (std::size_t e = 0; e < b.size(); ++e)
      order[e] = {key(&mesh.coords[3 * static_cast<std::size_t>(b.nodes[e * n])]), e};
    // The element's old index is the second sort key, so elements with equal keys keep their order
    // and the result is the same on every run.
    std::sort(order.begin(), order.end());
    std::vector<int> nodes(b.nodes.size());
    std::vector<std::size_t> tags(b.tags.size());
    for (std::size_t e = 0; e < order.size(); ++e) {
      std::copy_n(b.nodes.begin() + static_cast<long>(order[e].second * n), n,
                  nodes.begin() + static_cast<long>(e * n));
      if (!tags.empty()) tags[e] = b.tags[order[e].second];
    }
    b.nodes = std::move(nodes);
    b.tags = std::move(tags);
  }
}

// The node orders of a tetrahedron's type that its twelve rotations give
// (the even permutations of its corners; each node goes where its natural
// coordinates are carried), the identity first.
std::vector<std::vector<int>> tetrahedron_rotations(const ElementType &type) {
  const host_common::Topology topo = host_common::topology(type);
  const auto &x = topo.natural;
  // Barycentric coordinates over the corners 0..3, by Cramer's rule on
  // the edges from corner 0.
  double e[3][3];
  // The columns of e are the edges from corner 0 to corners 1, 2 and 3, so e * (l1, l2, l3) = p -
  // x0 gives the barycentric coordinates.
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 3; ++c) e[r][c] = x[c + 1][r] - x[0][r];
  const double det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                     e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                     e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
  auto barycentric = [&](const std::array<double, 3> &p) {
    const double d[3] = {p[0] - x[0][0], p[1] - x[0][1], p[2] - x[0][2]};
    std::array<double, 4> l{};
    for (std::size_t c = 0; c < 3; ++c) {
      double m[3][3];
      for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k) m[r][k] = k == c ? d[r] : e[r][k];
      // Cramer's rule: m is e with column c replaced by the right-hand side, and its determinant
      // over det is the coordinate of corner c + 1. Corner 0 takes what is left to make the sum 1.
      l[c + 1] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                  m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                  m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) / det;
    }
    l[0] = 1.0 - l[1] - l[2] - l[3];
    return l;
  };
  std::vector<std::vector<int>> out;
  // Starting from the sorted permutation lets next_permutation visit all 24 and puts the identity
  // first in the result, which turn_tetrahedra keeps on a tie.
  std::array<int, 4> corner{0, 1, 2, 3};
  do {
    int inversions = 0;
    for (std::size_t a = 0; a < 4; ++a)
      for (std::size_t b = a + 1; b < 4; ++b) inversions += corner[a] > corner[b];
    // An odd permutation is a mirror image and would turn the element inside out. The continue
    // still evaluates the loop's condition, so the next permutation is taken.
    if (inversions % 2) continue;
    // New node j sits where old node from[j] sat: its barycentric
    // coordinates over the new corners are old node from[j]'s over the old
    // corners they are.
    std::vector<int> from(x.size(), -1);
    // A corner j lands on corner[j]. With corner = (1, 2, 0, 3), a node halfway along edge 0-1 has
    // l = (0.5, 0.5, 0, 0) and lands halfway between corners 1 and 2, so from names the node
    // there. The type's nodes must map onto themselves under each rotation, because the entries
    // serve as indices in turn_tetrahedra.
    for (std::size_t j = 0; j < x.size(); ++j) {
      const std::array<double, 4> l = barycentric(x[j]);
      std::array<double, 3> p = x[0];
      for (std::size_t c = 0; c < 3; ++c) {
        p[c] = 0.0;
        for (std::size_t i = 0; i < 4; ++i) p[c] += l[i] * x[static_cast<std::size_t>(corner[i])][c];
      }
      for (std::size_t k = 0; k < x.size(); ++k)
        if (std::fabs(x[k][0] - p[0]) + std::fabs(x[k][1] - p[1]) + std::fabs(x[k][2] - p[2]) < 1e-9)
          from[j] = static_cast<int>(k);
    }
    out.push_back(std::move(from));
  } while (std::next_permutation(corner.begin(), corner.end()));
  return out;
}

// Each tetrahedron turned so that its nodes' numbers rise with their local
// order where a rotation allows: the scatter adds a pair whose lower local
// node has the higher number transposed, a branch it cannot predict on an
// unstructured mesh (a structured one's numbering follows its elements'
// order).
void turn_tetrahedra(Mesh &mesh) {
  for (ElementBlock &b : mesh.blocks) {
    if (b.type->shape != host_common::Shape::tetrahedron) continue;
    // The rotations depend only on the element type, so they are worked out once per block and
    // reused for each of its elements.
    const std::vector<std::vector<int>> turns = tetrahedron_rotations(*b.type);
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    std::vector<int> turned(n);
    for (std::size_t e = 0; e < b.size(); ++e) {
      int *nodes = &b.nodes[e * n];
      std::size_t best = 0;
      int fewest = -1;
      for (std::size_t t = 0; t < turns.size(); ++t) {
        // Counts the pairs out of order, higher-order nodes included. Corners 7, 3, 5, 9 have two
        // inversions and can be turned to 3, 5, 7, 9 with none; 5, 3, 7, 9 has one, an odd
        // arrangement, and no rotation brings it below one.
        int inversions = 0;
        for (std::size_t a = 0; a < n; ++a)
          for (std::size_t c = a + 1; c < n; ++c)
            inversions += nodes[turns[t][a]] > nodes[turns[t][c]];
        // The strict comparison keeps the earliest of equal rotations, so an element that cannot
        // be improved stays as it was.
        if (fewest < 0 || inversions < fewest) {
          fewest = inversions;
          best = t;
        }
      }
      // The turned order goes through a buffer, as writing in place would overwrite nodes still to
      // be read.
      for (std::size_t j = 0; j < n; ++j) turned[j] = nodes[turns[best][j]];
      std::copy(turned.begin(), turned.end(), nodes);
    }
  }
}

// Splits each solid block by material, keeping the element order.
void split_by_material(Problem &p, const std::vector<std::vector<int>> &material_of,
                       const std::vector<Material> &materials) {
  std::vector<ElementBlock> blocks;
  for (std::size_t b = 0; b < p.mesh.blocks.size(); ++b) {
    const ElementBlock &block = p.mesh.blocks[b];
    const std::size_t n = static_cast<std::size_t>(block.type->nodes);
    // Each block is scanned once per material, index 0 being the default. The parts of one block
    // stay next to each other, and each keeps the curve order of its elements.
    for (std::size_t m = 0; m < materials.size(); ++m) {
      ElementBlock part;
      part.type = block.type;
      for (std::size_t e = 0; e < block.size(); ++e)
        if (material_of[b][e] == static_cast<int>(m)) {
          part.nodes.insert(part.nodes.end(), block.nodes.begin() + static_cast<long>(e * n),
                            block.nodes.begin() + static_cast<long>((e + 1) * n));
          if (!block.tags.empty()) part.tags.push_back(block.tags[e]);
        }
      // Materials absent from a block leave no empty part. Blocks and block_materials are appended
      // together, so entry i of one belongs to entry i of the other.
      if (part.size() == 0) continue;
      blocks.push_back(std::move(part));
      p.block_materials.push_back(materials[m]);
    }
  }
  p.mesh.blocks = std::move(blocks);
}

// The key of a face, the same from whichever side or starting corner it is listed: nodes 9, 4, 7
// give (4, 7, 9, -1). Node numbers are not negative, so a triangle's key never equals a
// quadrilateral's.
Corners corners_of(const int *nodes, int count) {
  Corners c{-1, -1, -1, -1};
  const std::size_t n = static_cast<std::size_t>(std::clamp(count, 0, 4));
  for (std::size_t k = 0; k < n; ++k) {
    // Insertion into the sorted front.
    std::size_t at = k;
    for (; at > 0 && c[at - 1] > nodes[k]; --at) c[at] = c[at - 1];
    c[at] = nodes[k];
  }
  return c;
}

// The number of corners of a surface element by its node count: 3 or 6 nodes make a triangle, 4, 8
// or 9 a quadrilateral, and 0 means neither. Callers take that many nodes from the front of the
// list, so the corners must come first.
int surface_corners(std::size_t nodes) {
  return nodes == 3 || nodes == 6 ? 3 : nodes == 4 || nodes == 8 || nodes == 9 ? 4 : 0;
}

struct CornersHash {
  std::size_t operator()(const Corners &c) const {
    std::size_t h = 0;
    // Adding 1 turns the -1 of a triangle's empty slot into 0 before the conversion to an unsigned
    // type. The product is formed before the exclusive or.
    for (int v : c) h = h * 1000003u ^ static_cast<std::size_t>(v + 1);
    return h;
  }
};

// The solid faces of each surface group's elements.
std::vector<std::vector<FaceGroup>> match_faces(const Problem &p,
                                                const std::vector<PhysicalGroup> &groups,
                                                const std::vector<char> &wanted) {
  // Where a surface element's face was found among the solids. The count tells an outer face (1)
  // from one inside the body (2) or one not found (0); block, element and iface are those of the
  // last solid seen.
  struct Match {
    std::size_t block = 0, element = 0;
    int iface = 0, count = 0;
  };
  // Only the wanted surface elements are entered, and the solids' faces are looked up among them,
  // so the table grows with the loaded surface and not with the volume. Groups sharing a face
  // share its entry.
  std::unordered_map<Corners, Match, CornersHash> faces;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!wanted[g]) continue;
    for (std::size_t e = 0; e < groups[g].elements.size(); ++e) {
      const std::vector<int> &nodes = groups[g].elements[e];
      const int corners = surface_corners(nodes.size());
      if (corners == 0)
        throw InputError(group_label(groups[g]) + ": element " + std::to_string(e + 1) + " of " +
                         std::to_string(nodes.size()) + " nodes is no triangle or quadrilateral");
      faces.emplace(corners_of(nodes.data(), corners), Match{});
    }
  }
  for (std::size_t b = 0; b < p.mesh.blocks.size() && !faces.empty(); ++b) {
    const ElementBlock &block = p.mesh.blocks[b];
    const host_common::Topology topo = host_common::topology(*block.type);
    const std::size_t n = static_cast<std::size_t>(block.type->nodes);
    for (std::size_t e = 0; e < block.size(); ++e)
      for (std::size_t f = 0; f < topo.faces.size(); ++f) {
        int local[4];
        for (int k = 0; k < topo.faces[f].corners; ++k)
          local[k] = block.nodes[e * n + static_cast<std::size_t>(topo.faces[f].nodes[static_cast<std::size_t>(k)])];
        const auto found = faces.find(corners_of(local, topo.faces[f].corners));
        if (found == faces.end()) continue;
        // iface counts from 1 while f counts from 0. The old count is read before the assignment
        // replaces the entry.
        found->second = {b, e, static_cast<int>(f) + 1, found->second.count + 1};
      }
  }
  std::vector<std::vector<FaceGroup>> out(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!wanted[g]) continue;
    // Faces are gathered per block and local face number. The ordered map gives the face groups in
    // the same order on every run, which the unordered table could not promise.
    std::map<std::pair<std::size_t, int>, FaceGroup> by_block;
    for (std::size_t e = 0; e < groups[g].elements.size(); ++e) {
      const std::vector<int> &nodes = groups[g].elements[e];
      const Match &m = faces.at(corners_of(nodes.data(), surface_corners(nodes.size())));
      // A load needs a face with one solid behind it: with none there is no element to integrate
      // over, and with two the side would be ambiguous.
      if (m.count != 1)
        throw InputError(group_label(groups[g]) + ": surface element " + std::to_string(e + 1) +
                         (m.count == 0 ? " is a face of no solid element"
                                       : " lies between two solid elements, inside the body"));
      by_block.try_emplace({m.block, m.iface}, FaceGroup{m.block, m.iface, {}})
          .first->second.elements.push_back(m.element);
    }
    for (auto &[key, group] : by_block) out[g].push_back(std::move(group));
  }
  return out;
}

// The unit normal of a flat face (all its nodes on the plane of its
// corners) and the axis (0, 1, 2) it is normal to, -1 for none.
int plane_normal(const std::vector<double> &x, const std::vector<int> &nodes, int corners,
                 const std::string &label, std::size_t element, std::array<double, 3> &normal) {
  auto at = [&](int k, std::size_t c) { return x[3 * static_cast<std::size_t>(nodes[static_cast<std::size_t>(k)]) + c]; };
  // The cross product of the diagonals (the two edges of a triangle).
  const int a0 = 0, a1 = corners == 4 ? 2 : 1, b0 = corners == 4 ? 1 : 0, b1 = corners == 4 ? 3 : 2;
  double d1[3], d2[3];
  for (std::size_t c = 0; c < 3; ++c) {
    d1[c] = at(a1, c) - at(a0, c);
    d2[c] = at(b1, c) - at(b0, c);
  }
  const double n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                       d1[0] * d2[1] - d1[1] * d2[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double size = std::max(std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]),
                               std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]));
  bool flat = length > 0.0;
  for (std::size_t c = 0; c < 3 && flat; ++c) normal[c] = n[c] / length;
  // The nodes past the corners are checked too, so a face with straight corners but a bulging
  // mid-side node is refused. The tolerance is relative to the longer diagonal (or edge), so it
  // does not depend on the units of length.
  for (std::size_t k = 1; k < nodes.size() && flat; ++k) {
    double off = 0.0;
    for (std::size_t c = 0; c < 3; ++c) off += normal[c] * (at(static_cast<int>(k), c) - at(0, c));
    flat = std::fabs(off) <= 1e-9 * size;
  }
  if (!flat)
    throw InputError(label + ": symmetry holds the normal component on flat faces, and surface "
                     "element " + std::to_string(element + 1) +
                     (length > 0.0 ? " is not flat" : " has no area"));
  // The sign of the normal is dropped, since holding a component does not depend on which way the
  // face looks. With -1 the caller keeps the normal itself and the node gets a basis of its own.
  for (int c = 0; c < 3; ++c)
    if (std::fabs(n[c]) >= (1.0 - 1e-9) * length) return c;
  return -1;
}

// A symmetry plane's normal at a node, with the group and surface element it came from: the group
// decides whether two planes may be facets of one curved surface, and the element goes into the
// message.
struct InclinedNormal {
  std::array<double, 3> normal;
  std::size_t group, element;
};

// For unit vectors this is the sine of the angle between them, the same for opposite normals, so
// faces listed in opposite senses count as one plane.
double cross_length(const std::array<double, 3> &a, const std::array<double, 3> &b) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// Adds a face's normal at one of its nodes unless a plane there has it
// already. Planes of one group meeting at less than 10 degrees are the
// facets of a curved surface, which has no normal to hold.
void add_inclined(std::vector<InclinedNormal> &at, const InclinedNormal &face, const std::string &label,
                  int node) {
  const double kSameNormal = 1e-6, kSmallestAngle = std::sin(10.0 * 3.14159265358979323846 / 180.0);
  for (const InclinedNormal &n : at) {
    const double s = cross_length(n.normal, face.normal);
    if (s <= kSameNormal) return;
    // Two facets of one group at 5 degrees give 0.087, below sin 10 degrees = 0.174, and are
    // refused; at 90 degrees both are kept. Planes from different groups may meet at a small
    // angle.
    if (n.group == face.group && s < kSmallestAngle)
      throw InputError(label + ": surface elements " + std::to_string(n.element + 1) + " and " +
                       std::to_string(face.element + 1) + " meet at node " + std::to_string(node + 1) +
                       " at less than 10 degrees: symmetry holds the normal component on planes, "
                       "and a curved surface has none");
  }
  at.push_back(face);
}

// The bases of the nodes on inclined symmetry planes: the directions held
// there (the axes `held` marks, then the planes' normals) made orthonormal,
// completed to a right-handed basis; `held` then marks the node's held
// dofs in it. Where all three are held no basis is needed.
NodeBases node_bases(const std::map<std::size_t, std::vector<InclinedNormal>> &inclined,
                     std::vector<char> &held, std::size_t nodes) {
  NodeBases out;
  if (inclined.empty()) return out;
  out.of_node.assign(nodes, -1);
  for (const auto &[node, normals] : inclined) {
    std::vector<std::array<double, 3>> directions;
    // The axes go in before the normals, so directions already held stay exact rows of the basis
    // and the normals contribute only what is new.
    for (std::size_t k = 0; k < 3; ++k)
      if (held[3 * node + k]) {
        std::array<double, 3> axis{0.0, 0.0, 0.0};
        axis[k] = 1.0;
        directions.push_back(axis);
      }
    for (const InclinedNormal &n : normals) directions.push_back(n.normal);
    std::vector<std::array<double, 3>> basis;
    // Gram-Schmidt, each direction taken by value so that it can be changed. With x held and the
    // normal (0.6, 0.8, 0), the normal loses its 0.6 along x and becomes (0, 1, 0): two held
    // directions, the third row then being z.
    for (std::array<double, 3> d : directions) {
      for (const std::array<double, 3> &b : basis) {
        const double dot = d[0] * b[0] + d[1] * b[1] + d[2] * b[2];
        for (std::size_t c = 0; c < 3; ++c) d[c] -= dot * b[c];
      }
      const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // What remains is short where the direction already lies in the span of the others; scaling
      // it up would hold a direction made of rounding errors.
      if (length <= 1e-6 || basis.size() == 3) continue;
      for (double &v : d) v /= length;
      basis.push_back(d);
    }
    const std::size_t rank = basis.size();
    // From here the flags of this node refer to rows of its basis, held ones first, and no longer
    // to the axes. With all three held the two mean the same, so no basis is stored.
    for (std::size_t k = 0; k < 3; ++k) held[3 * node + k] = k < rank ? 1 : 0;
    if (rank == 3) continue;
    if (rank == 1) {
      // A second row across the normal's smallest component.
      const std::array<double, 3> &e = basis[0];
      std::size_t least = 0;
      for (std::size_t c = 1; c < 3; ++c)
        if (std::fabs(e[c]) < std::fabs(e[least])) least = c;
      // Takes from the axis its part along the normal. For (0.6, 0.8, 0) the smallest component is
      // z, so t = (0, 0, 1) and the third row is (0.8, -0.6, 0). That component is at most
      // 1/sqrt(3), so the length divided by is at least 0.81.
      std::array<double, 3> t{-e[least] * e[0], -e[least] * e[1], -e[least] * e[2]};
      t[least] += 1.0;
      const double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
      for (double &v : t) v /= length;
      basis.push_back(t);
    }
    const std::array<double, 3> &a = basis[0], &b = basis[1];
    basis.push_back({a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]});
    std::array<double, 9> rows{};
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) rows[3 * r + c] = basis[r][c];
    out.of_node[node] = static_cast<int>(out.rows.size());
    out.rows.push_back(rows);
  }
  if (out.rows.empty()) out.of_node.clear();
  return out;
}

// The diagonal of the box around the connected nodes, used as the length that makes moments
// comparable with forces and rotations with translations.
double model_size(const Mesh &mesh, const std::vector<char> &connected) {
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (std::size_t n = 0; n < mesh.node_count(); ++n)
    if (connected[n])
      for (std::size_t c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], mesh.coords[3 * n + c]);
        hi[c] = std::max(hi[c], mesh.coords[3 * n + c]);
      }
  double d = 0.0;
  for (std::size_t c = 0; c < 3; ++c) d += (hi[c] - lo[c]) * (hi[c] - lo[c]);
  return std::sqrt(d);
}

}  // namespace

// Sums the nodal forces over the coupling's nodes and their moments about its reference point:
// force in entries 0 to 2, moment in 3 to 5. Forces at other nodes are not counted.
std::array<double, 6> coupling_resultant(const Mesh &mesh, const Coupling &coupling,
                                         const std::vector<double> &forces) {
  std::array<double, 3> force{}, moment{};
  for (int node : coupling.nodes) {
    const std::size_t n = static_cast<std::size_t>(node);
    const double *v = &forces[3 * n];
    for (std::size_t c = 0; c < 3; ++c) force[c] += v[c];
    add_moment(&mesh.coords[3 * n], coupling.reference, v, moment);
  }
  return {force[0], force[1], force[2], moment[0], moment[1], moment[2]};
}

// The largest error of a component relative to the largest one asked for, with moments divided by
// length to make them forces. With a force of 100, a length of 2 and a moment off by 0.002, it is
// 0.001 / 100 = 1e-5. Where no load is asked for it returns the absolute error. The length must be
// positive.
double resultant_difference(const std::array<double, 6> &resultant, const std::array<double, 3> &force,
                            const std::array<double, 3> &moment, double length) {
  double diff = 0.0, scale = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    diff = std::max({diff, std::fabs(resultant[c] - force[c]), std::fabs(resultant[3 + c] - moment[c]) / length});
    scale = std::max({scale, std::fabs(force[c]), std::fabs(moment[c]) / length});
  }
  return scale > 0.0 ? diff / scale : diff;
}

// Returns the new number of each old node, -1 for a node of no element, whose coordinates are
// dropped. Callers must pass any node numbers they hold through this map.
std::vector<int> renumber_for_locality(Mesh &mesh) {
  // A mesh file's numbering (Gmsh's refinement appends its new nodes) would
  // scatter each block's gathers and sums over the whole mesh, and PETSc's
  // ranges of nodes over space.
  in_curve_order(mesh);
  std::vector<int> renumber(mesh.node_count(), -1);
  std::vector<double> kept;
  // The small blocks' nodes first: the pyramids and wedges at a hybrid
  // mesh's transitions lie scattered over the model, and numbered among
  // the tetrahedra around them their gathers and sums would reach all over
  // memory; numbered first they lie together, and the large blocks around
  // them reach into that one region.
  std::vector<const ElementBlock *> by_size;
  for (const ElementBlock &b : mesh.blocks) by_size.push_back(&b);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [](const ElementBlock *a, const ElementBlock *b) { return a->size() < b->size(); });
  // Nodes are numbered in the order the elements first reach them, so the curve order set above
  // carries over to the nodes. The number is the count of nodes kept so far: three coordinates
  // each, hence the division by 3.
  for (const ElementBlock *b : by_size)
    for (int n : b->nodes)
      if (renumber[static_cast<std::size_t>(n)] < 0) {
        renumber[static_cast<std::size_t>(n)] = static_cast<int>(kept.size() / 3);
        kept.insert(kept.end(), mesh.coords.begin() + static_cast<long>(3 * static_cast<std::size_t>(n)),
                    mesh.coords.begin() + static_cast<long>(3 * static_cast<std::size_t>(n) + 3));
      }
  for (ElementBlock &b : mesh.blocks)
    for (int &n : b.nodes) n = renumber[static_cast<std::size_t>(n)];
  mesh.coords = std::move(kept);
  // Comes last because it compares the new numbers; turning the elements before the renumbering
  // would order them by numbers that no longer exist.
  turn_tetrahedra(mesh);
  return renumber;
}

ModelProblem make_model_problem(host_common::Mesh mesh, const std::vector<PhysicalGroup> &read,
                                const ProblemFile *file, const Material &fallback,
                                const std::string &model) {
  // A copy, because the node numbers in the groups are rewritten below while the caller's groups
  // stay as they were read.
  std::vector<PhysicalGroup> groups = read;
  for (const host_common::Skipped &s : mesh.skipped)
    if (s.reason.find("no library routine") != std::string::npos &&
        (s.kind.find("hedron") != std::string::npos || s.kind.find("rism") != std::string::npos ||
         s.kind.find("yramid") != std::string::npos))
      throw InputError("model '" + model + "' holds " + std::to_string(s.count) + " " + s.kind +
                       ", a solid the library has no routine for");
  // Settled before any work on the mesh, so that a wrong name or a misplaced condition stops the
  // run early.
  const std::vector<Conditions> conditions = group_conditions(groups, file, model);

  ModelProblem out;
  Problem &p = out.problem;
  std::vector<ElementBlock> solids;
  for (ElementBlock &b : mesh.blocks)
    if (b.type->dim == 3 && b.size() > 0) solids.push_back(std::move(b));
  mesh.blocks = std::move(solids);
  if (mesh.blocks.empty()) throw InputError("model '" + model + "' holds no solid elements");
  // Only the nodes of solid elements carry equations (a reference point,
  // a curve's or a surface's own nodes would be rows without stiffness):
  // the others are dropped, and the groups renumbered.
  const std::vector<double> original = mesh.coords;
  // Replaces the mesh's coordinates, which is why they were copied first: a reference point
  // usually belongs to no solid, has no new number, and can only be located through the old ones.
  const std::vector<int> renumber = renumber_for_locality(mesh);
  std::vector<std::array<double, 3>> point_at(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].dim == 0 && !groups[g].nodes.empty()) {
      const std::size_t n = static_cast<std::size_t>(groups[g].nodes.front());
      point_at[g] = {original[3 * n], original[3 * n + 1], original[3 * n + 2]};
    }
    // A support on a point or a curve holds the group's nodes.
    if (groups[g].dim < 2 && conditions[g].supports() && !conditions[g].ignore)
      for (int &n : groups[g].nodes) {
        if (renumber[static_cast<std::size_t>(n)] < 0)
          throw InputError(group_label(groups[g]) + ": node " + std::to_string(n + 1) +
                           " belongs to no solid element");
        n = renumber[static_cast<std::size_t>(n)];
      }
    for (std::vector<int> &element : groups[g].elements)
      for (int &n : element) {
        // A surface that carries something must lie on the solids. In other groups, such as
        // ignored surfaces, a node without a solid becomes -1.
        if (renumber[static_cast<std::size_t>(n)] < 0 && groups[g].dim == 2 && !conditions[g].ignore)
          throw InputError(group_label(groups[g]) + ": node " + std::to_string(n + 1) +
                           " belongs to no solid element");
        n = renumber[static_cast<std::size_t>(n)];
      }
  }
  p.mesh = std::move(mesh);

  // Materials: the default, then each volume group's.
  Material base = fallback;
  if (file && file->otherwise) {
    if (file->otherwise->E) base.E = *file->otherwise->E;
    if (file->otherwise->nu) base.nu = *file->otherwise->nu;
  }
  p.material = base;
  std::vector<Material> materials{base};
  std::vector<std::vector<int>> material_of;
  // Leads from an element's tag to its block and position there. It is built after the
  // renumbering, which reorders the elements, and before the split, which would make the positions
  // stale.
  std::unordered_map<std::size_t, std::pair<std::size_t, std::size_t>> by_tag;
  for (std::size_t b = 0; b < p.mesh.blocks.size(); ++b) {
    material_of.emplace_back(p.mesh.blocks[b].size(), 0);
    for (std::size_t e = 0; e < p.mesh.blocks[b].tags.size(); ++e)
      by_tag.emplace(p.mesh.blocks[b].tags[e], std::pair{b, e});
  }
  std::vector<std::string> material_group(p.mesh.blocks.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Conditions &c = conditions[g];
    if (groups[g].dim == 3) out.groups.push_back({groups[g].name, 3, c.text, groups[g].element_tags.size()});
    if (groups[g].dim != 3 || !c.volume_terms()) continue;
    // Starts from the default, so a group that gives only E keeps the default nu, and the reverse.
    Material m = base;
    if (c.E) m.E = *c.E;
    if (c.nu) m.nu = *c.nu;
    const int id = static_cast<int>(materials.size());
    materials.push_back(m);
    for (std::size_t tag : groups[g].element_tags) {
      const auto found = by_tag.find(tag);
      if (found == by_tag.end()) continue;  // no solid (the file's lower-dimensional element)
      // Slot 0 is the default material and group materials count from 1, so a slot other than 0
      // was taken earlier. Overlapping material groups are refused rather than settled by their
      // order.
      int &slot = material_of[found->second.first][found->second.second];
      if (slot != 0)
        throw InputError(group_label(groups[g]) + ": element " + std::to_string(tag) +
                         " has a material from another volume group already");
      slot = id;
    }
  }
  // Must come before match_faces, whose results refer to blocks by index. With the default
  // material alone the blocks stay whole and block_materials is left empty.
  if (materials.size() > 1) split_by_material(p, material_of, materials);

  // Supports.
  const std::size_t nodes = p.mesh.node_count();
  out.connected.assign(nodes, 0);
  for (const ElementBlock &b : p.mesh.blocks)
    for (int n : b.nodes) out.connected[static_cast<std::size_t>(n)] = 1;
  // Three flags per node, gathered over all groups: a support adds to those already there and
  // releases none, so the order of the groups does not matter.
  std::vector<char> held(3 * nodes, 0);
  // Normals of the symmetry faces on planes normal to no axis, at their
  // nodes (one per plane).
  std::map<std::size_t, std::vector<InclinedNormal>> inclined;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Conditions &c = conditions[g];
    if (groups[g].dim == 0 || groups[g].dim == 1) {
      out.groups.push_back({groups[g].name, groups[g].dim, c.text, groups[g].nodes.size()});
      if (!c.ignore)
        for (int n : groups[g].nodes)
          for (std::size_t k = 0; k < 3; ++k)
            if (c.fixed[k]) held[3 * static_cast<std::size_t>(n) + k] = 1;
    }
    if (groups[g].dim != 2) continue;
    out.groups.push_back({groups[g].name, 2, c.text, groups[g].elements.size()});
    if (groups[g].elements.empty() && !c.ignore)
      throw InputError(group_label(groups[g]) + " holds no surface elements");
    for (std::size_t e = 0; e < groups[g].elements.size(); ++e) {
      const std::vector<int> &en = groups[g].elements[e];
      std::array<double, 3> normal{};
      // A symmetry face normal to an axis holds just that component and needs no basis. The axis
      // is -1 without symmetry and on an inclined plane, and then matches no k below.
      const int axis = c.symmetry ? plane_normal(p.mesh.coords, en, surface_corners(en.size()),
                                                 group_label(groups[g]), e, normal)
                                  : -1;
      for (int n : en) {
        const std::size_t node = static_cast<std::size_t>(n);
        for (std::size_t k = 0; k < 3; ++k)
          if (c.fixed[k] || axis == static_cast<int>(k)) held[3 * node + k] = 1;
        if (c.symmetry && axis < 0)
          add_inclined(inclined[node], {normal, g, e}, group_label(groups[g]), n);
      }
    }
  }
  // Runs after every group has marked its supports and before the equations are numbered, because
  // it rewrites the flags of the nodes on inclined planes to refer to their bases.
  p.bases = node_bases(inclined, held, nodes);
  p.fixed.assign(3 * nodes, 0);
  p.equation.assign(3 * nodes, -1);
  // Free dofs get consecutive equation numbers in node order and fixed ones keep -1. If only the
  // first dof of a node is held, its three entries are -1, n and n + 1, where n is the next free
  // number.
  for (std::size_t d = 0; d < 3 * nodes; ++d) {
    p.fixed[d] = held[d] || !out.connected[d / 3] ? 1 : 0;
    if (!p.fixed[d]) p.equation[d] = p.equations++;
  }

  // Loads.
  std::vector<char> loaded(groups.size(), 0);
  // Only surfaces with a load are matched to solid faces, so a surface that merely holds supports
  // is not refused for lying inside the body.
  for (std::size_t g = 0; g < groups.size(); ++g)
    loaded[g] = groups[g].dim == 2 && (conditions[g].pressure || conditions[g].traction ||
                                       conditions[g].coupling);
  const std::vector<std::vector<FaceGroup>> faces = match_faces(p, groups, loaded);
  out.load.assign(3 * nodes, 0.0);
  const double length = model_size(p.mesh, out.connected);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!loaded[g]) continue;
    const Conditions &c = conditions[g];
    // The conditions of one surface add up: pressure, traction and coupling each add to the same
    // load vector, as do surfaces that share nodes.
    if (c.pressure) {
      const std::vector<double> f = pressure_load(p, faces[g], *c.pressure);
      for (std::size_t d = 0; d < f.size(); ++d) out.load[d] += f[d];
    }
    if (!c.traction && !c.coupling) continue;
    // One weight per node of the mesh, used twice: the traction times the weight is the node's
    // load, and the coupling averages with the same weights.
    const std::vector<double> w = face_weights(p, faces[g]);
    if (c.traction)
      for (std::size_t n = 0; n < nodes; ++n)
        for (std::size_t k = 0; k < 3; ++k) out.load[3 * n + k] += (*c.traction)[k] * w[n];
    if (c.coupling) {
      CouplingLoad cl;
      cl.surface = groups[g].name;
      cl.point = *c.coupling;
      // group_conditions has made sure that just one point has this name, so the body runs once. A
      // force or moment the point does not give keeps its initial value.
      for (std::size_t q = 0; q < groups.size(); ++q)
        if (groups[q].dim == 0 && groups[q].name == cl.point) {
          if (conditions[q].force) cl.force = *conditions[q].force;
          if (conditions[q].moment) cl.moment = *conditions[q].moment;
          cl.coupling = weighted_coupling(p, w, point_at[q]);
        }
      if (cl.coupling.status != ZUNVEK_DONE)
        throw host_common::SolverError(group_label(groups[g]) + ": the averaging constraint to '" +
                                       cl.point + "' could not be built");
      const std::vector<double> f = distribute(cl.coupling, nodes, cl.force, cl.moment);
      // Records how far the distributed forces are from the load asked for. The value is kept with
      // the coupling and stops nothing here.
      cl.resultant_difference =
          resultant_difference(coupling_resultant(p.mesh, cl.coupling, f), cl.force, cl.moment, length);
      for (std::size_t d = 0; d < f.size(); ++d) out.load[d] += f[d];
      out.couplings.push_back(std::move(cl));
    }
  }
  return out;
}

// Names the rigid motions that the supports leave free, an empty list meaning none. Each held
// direction gives a row of six numbers, its response to the six motions, and a motion whose column
// depends on those before it is reported.
std::vector<std::string> free_rigid_motions(const ModelProblem &model) {
  const Problem &p = model.problem;
  const std::size_t nodes = p.mesh.node_count();
  double centroid[3] = {0, 0, 0}, count = 0.0;
  for (std::size_t n = 0; n < nodes; ++n)
    if (model.connected[n]) {
      for (std::size_t c = 0; c < 3; ++c) centroid[c] += p.mesh.coords[3 * n + c];
      count += 1.0;
    }
  for (double &c : centroid) c /= count;
  // Keeps the division below finite for a model without extent. Scaled by the size, the rotation
  // columns are comparable with the translations, so one tolerance serves both.
  const double length = std::max(model_size(p.mesh, model.connected), 1e-300);
  // G = A^T A over the held components, A's columns the six motions
  // (rotations scaled by the model's size); its zero pivots are free motions.
  double g[6][6] = {};
  for (std::size_t n = 0; n < nodes; ++n) {
    if (!model.connected[n]) continue;
    const double r[3] = {(p.mesh.coords[3 * n] - centroid[0]) / length,
                         (p.mesh.coords[3 * n + 1] - centroid[1]) / length,
                         (p.mesh.coords[3 * n + 2] - centroid[2]) / length};
    // Without a basis of its own the node is held along the axes; with one, the fixed flags refer
    // to its rows, as node_bases left them.
    const double *basis = p.bases.of(n);
    for (std::size_t k = 0; k < 3; ++k) {
      if (!p.fixed[3 * n + k]) continue;
      // The held direction d (axis k, or row k of the node's basis): along
      // it translation j moves d_j, rotation about axis j (e_j x r) . d =
      // (r x d)_j.
      double d[3] = {0, 0, 0};
      if (basis)
        for (std::size_t c = 0; c < 3; ++c) d[c] = basis[3 * k + c];
      else
        d[k] = 1.0;
      // A node at r = (0.5, 0, 0) held along y gives (0, 1, 0, 0, 0, 0.5): it resists translation
      // along y and, at half the lever, rotation about z.
      const double a[6] = {d[0], d[1], d[2], r[1] * d[2] - r[2] * d[1], r[2] * d[0] - r[0] * d[2],
                           r[0] * d[1] - r[1] * d[0]};
      for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = 0; j < 6; ++j) g[i][j] += a[i] * a[j];
    }
  }
  static const char *const kNames[6] = {"translation along x", "translation along y",
                                        "translation along z", "rotation about x",
                                        "rotation about y",    "rotation about z"};
  // The tolerance is relative to the largest diagonal entry, so it does not depend on how many
  // nodes are held.
  double largest = 0.0;
  for (std::size_t i = 0; i < 6; ++i) largest = std::max(largest, g[i][i]);
  std::vector<std::string> free;
  // Cholesky in place; a pivot below the tolerance is a motion the supports
  // do not hold (its column is left out of what follows).
  std::array<bool, 6> dropped{};
  for (std::size_t i = 0; i < 6; ++i) {
    // With one node at r = (0.5, 0, 0) held in all directions, the translations keep their pivots.
    // Rotation about y has the diagonal 0.25 less (-0.5)^2 for translation along z, which is 0,
    // and is reported; so are the other two rotations.
    double d = g[i][i];
    for (std::size_t k = 0; k < i; ++k)
      if (!dropped[k]) d -= g[i][k] * g[i][k];
    // Written as a negation so that a model without supports, where both sides are 0, reports all
    // six motions, and so that a pivot that is not a number counts as free.
    if (!(d > 1e-10 * largest)) {
      dropped[i] = true;
      free.push_back(kNames[i]);
      continue;
    }
    const double s = std::sqrt(d);
    g[i][i] = s;
    // Only the lower triangle is updated and read from here on. Columns of dropped motions are
    // skipped, since they were never divided by a pivot.
    for (std::size_t j = i + 1; j < 6; ++j) {
      double v = g[j][i];
      for (std::size_t k = 0; k < i; ++k)
        if (!dropped[k]) v -= g[j][k] * g[i][k];
      g[j][i] = v / s;
    }
  }
  return free;
}

}  // namespace elasticity
