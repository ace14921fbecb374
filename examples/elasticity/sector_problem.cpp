/*
 * Builds the elasticity problem from a mesh, using node positions alone to decide what is
 * supported and what is loaded. Node flags come first, then the equation numbers from the fixed
 * flags, then the face groups from the bore and top flags, so these steps cannot change places. On
 * a distributed part the loops cover this rank's nodes and elements, while the counts that decide
 * about errors concern the whole mesh. The position check for such a part is made beforehand on
 * the whole mesh, by check_inside.
 */
#include "sector_problem.hpp"

#include <cmath>
#include <map>

#include "generators.hpp"
#include "input_error.hpp"
#include "orientation.hpp"

namespace elasticity {

using host_common::InputError;

// Counts what this process holds, whereas elements() gives the whole mesh; after make_problem the
// two agree on a single process.
std::size_t Problem::local_elements() const {
  std::size_t n = 0;
  for (const ElementBlock &b : mesh.blocks) n += b.size();
  return n;
}

Mesh sector(const ElementType &type, int level, const Cylinder &c) {
  host_common::Sector s;
  s.inner = c.inner;
  s.outer = c.outer;
  s.height = c.height;
  return host_common::sector_mesh(type, level, s);
}

// The tolerance is relative to the outer radius: 1e-9 with a radius of 200 allows 2e-7. Surface
// and line blocks may still be in the mesh, as only nodes of solid blocks are tested.
std::size_t check_inside(const Mesh &mesh, const Cylinder &cylinder, double tolerance) {
  const double tol = tolerance * cylinder.outer;
  std::vector<char> used(mesh.node_count(), 0);
  for (const ElementBlock &b : mesh.blocks)
    if (b.type->dim == 3)
      for (int n : b.nodes) used[static_cast<std::size_t>(n)] = 1;
  std::size_t unused = 0;
  for (std::size_t n = 0; n < mesh.node_count(); ++n) {
    if (!used[n]) {
      ++unused;
      continue;
    }
    const double *xn = &mesh.coords[3 * n];
    const double r = std::sqrt(xn[0] * xn[0] + xn[1] * xn[1]);
    // The condition is written as a negated "inside" so that a NaN coordinate, for which every
    // comparison is false, is refused too. The message gives the file's own node tag, or the
    // position counted from 1 where there are no tags.
    if (!(r >= cylinder.inner - tol && r <= cylinder.outer + tol && xn[0] >= -tol &&
          xn[1] >= -tol && xn[2] >= -tol && xn[2] <= cylinder.height + tol))
      throw InputError(mesh.name + ": node " +
                       std::to_string(mesh.node_tags.empty() ? n + 1 : mesh.node_tags[n]) +
                       " lies outside the cylinder sector (radii " +
                       std::to_string(cylinder.inner) + " to " + std::to_string(cylinder.outer) +
                       ", x, y >= 0, height " + std::to_string(cylinder.height) + ")");
  }
  return unused;
}

Problem make_problem(Mesh mesh, const Cylinder &cylinder, const Material &material,
                     double tolerance, Partition part) {
  Problem p;
  p.cylinder = cylinder;
  p.material = material;
  // Dropping the other blocks renumbers those that stay. The block index in a FaceGroup and the
  // one given to material_of refer to this shorter list.
  std::vector<ElementBlock> solids;
  for (ElementBlock &b : mesh.blocks)
    if (b.type->dim == 3 && b.size() > 0) solids.push_back(std::move(b));
  // A rank without elements keeps the type of its (empty) part.
  for (ElementBlock &b : mesh.blocks)
    if (solids.empty() && part.distributed() && b.type->dim == 3) solids.push_back(std::move(b));
  mesh.blocks = std::move(solids);
  p.mesh = std::move(mesh);
  refuse_inverted_elements(p.mesh);
  p.part = std::move(part);
  // A distributed part arrives with these counts filled in. A single process owns everything, and
  // its element count can be taken only now that the solid blocks are in place.
  if (!p.part.distributed()) {
    p.part.owned = p.mesh.node_count();
    p.part.nodes = p.mesh.node_count();
    p.part.elements = p.local_elements();
  }
  // This is the whole mesh's count, so a rank with no elements of its own passes as long as the
  // mesh has some.
  if (p.part.elements == 0) throw InputError("the mesh holds no solid elements");

  const double tol = tolerance * cylinder.outer;
  const std::size_t nodes = p.mesh.node_count();
  const std::vector<double> &x = p.mesh.coords;
  // Nodes that no solid element uses (a file's nodes of points, lines or
  // surfaces alone) are left out: no equations, not checked for position.
  p.used.assign(nodes, 0);
  for (const ElementBlock &b : p.mesh.blocks)
    for (int n : b.nodes) p.used[static_cast<std::size_t>(n)] = 1;
  std::vector<char> on_bore(nodes, 0), on_top(nodes, 0);
  p.fixed.assign(3 * nodes, 0);
  for (std::size_t n = 0; n < nodes; ++n) {
    if (!p.used[n]) {
      ++p.unused_nodes;
      // With all three dofs fixed the node gets no equations; otherwise its rows would be zero and
      // the matrix singular.
      for (std::size_t c = 0; c < 3; ++c) p.fixed[3 * n + c] = 1;
      continue;
    }
    const double *xn = &x[3 * n];
    const double r = std::sqrt(xn[0] * xn[0] + xn[1] * xn[1]);
    // A part's nodes were checked in the whole mesh.
    if (!p.part.distributed() &&
        !(r >= cylinder.inner - tol && r <= cylinder.outer + tol && xn[0] >= -tol &&
          xn[1] >= -tol && xn[2] >= -tol && xn[2] <= cylinder.height + tol))
      throw InputError(p.mesh.name + ": node " +
                       std::to_string(p.mesh.node_tags.empty() ? n + 1 : p.mesh.node_tags[n]) +
                       " lies outside the cylinder sector (radii " +
                       std::to_string(cylinder.inner) + " to " + std::to_string(cylinder.outer) +
                       ", x, y >= 0, height " + std::to_string(cylinder.height) + ")");
    // Component c is held where coordinate c is zero, which is the symmetry condition on that
    // plane. A node at (0, 100, 0) has x and z fixed and y free.
    for (std::size_t c = 0; c < 3; ++c) p.fixed[3 * n + c] = std::fabs(xn[c]) <= tol ? 1 : 0;
    on_bore[n] = std::fabs(r - cylinder.inner) <= tol ? 1 : 0;
    on_top[n] = std::fabs(xn[2] - cylinder.height) <= tol ? 1 : 0;
  }
  // Free dofs are numbered in node order, ghosts included: fixed flags 1, 0, 0, 1, 0 give
  // equations -1, 0, 1, -1, 2.
  p.equation.assign(p.fixed.size(), -1);
  for (std::size_t d = 0; d < p.fixed.size(); ++d)
    if (!p.fixed[d]) p.equation[d] = p.equations++;
  // Only owned nodes, which come first, are counted, so a node shared by several ranks enters the
  // sum once. The sum is collective, so every rank must get here.
  std::size_t owned_free = 0;
  for (std::size_t d = 0; d < 3 * p.part.owned; ++d) owned_free += p.fixed[d] ? 0 : 1;
  p.free_dofs = static_cast<std::size_t>(p.part.total(static_cast<double>(owned_free)));

  // A face belongs to the bore (top) when all its nodes do.
  for (std::size_t b = 0; b < p.mesh.blocks.size(); ++b) {
    const ElementBlock &block = p.mesh.blocks[b];
    const host_common::Topology topo = host_common::topology(*block.type);
    const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
    // Groups are kept by face number, in ascending order, and each lists its elements in ascending
    // order.
    std::map<int, FaceGroup> bore, top;
    for (std::size_t e = 0; e < block.size(); ++e)
      for (std::size_t f = 0; f < topo.faces.size(); ++f) {
        bool all_bore = true, all_top = true;
        for (int local : topo.faces[f].nodes) {
          const int node = block.nodes[e * nnode + static_cast<std::size_t>(local)];
          all_bore = all_bore && on_bore[static_cast<std::size_t>(node)];
          all_top = all_top && on_top[static_cast<std::size_t>(node)];
        }
        // Face numbers count from 1, while the topology's list counts from 0.
        const int iface = static_cast<int>(f) + 1;
        // An existing group is found rather than replaced: if face 2 of elements 4 and 7 lies on
        // the bore, one group ends up with both.
        if (all_bore) bore.try_emplace(iface, FaceGroup{b, iface, {}}).first->second.elements.push_back(e);
        if (all_top) top.try_emplace(iface, FaceGroup{b, iface, {}}).first->second.elements.push_back(e);
      }
    for (auto &[iface, group] : bore) p.bore.push_back(std::move(group));
    for (auto &[iface, group] : top) p.top.push_back(std::move(group));
  }
  // These are numbers of groups, not of faces, which is enough to tell none from some. Summing
  // before the test lets a rank without loaded faces carry on, and makes all ranks throw together
  // when there are none anywhere.
  double faces[2] = {static_cast<double>(p.bore.size()), static_cast<double>(p.top.size())};
  if (p.part.sum_over_ranks) p.part.sum_over_ranks(faces, 2);
  if (faces[0] == 0) throw InputError("no element face lies on the bore (r = inner radius)");
  if (faces[1] == 0) throw InputError("no element face lies on the top (z = height)");
  return p;
}

}  // namespace elasticity
