#include "sector_problem.hpp"

#include <cmath>
#include <map>

#include "generators.hpp"
#include "input_error.hpp"
#include "orientation.hpp"

namespace elasticity {

using host_common::InputError;

std::size_t Problem::elements() const {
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

Problem make_problem(Mesh mesh, const Cylinder &cylinder, const Material &material,
                     double tolerance) {
  Problem p;
  p.cylinder = cylinder;
  p.material = material;
  std::vector<ElementBlock> solids;
  for (ElementBlock &b : mesh.blocks)
    if (b.type->dim == 3 && b.size() > 0) solids.push_back(std::move(b));
  mesh.blocks = std::move(solids);
  if (mesh.blocks.empty()) throw InputError("the mesh holds no solid elements");
  p.mesh = std::move(mesh);
  refuse_inverted_elements(p.mesh);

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
      for (std::size_t c = 0; c < 3; ++c) p.fixed[3 * n + c] = 1;
      continue;
    }
    const double *xn = &x[3 * n];
    const double r = std::sqrt(xn[0] * xn[0] + xn[1] * xn[1]);
    if (!(r >= cylinder.inner - tol && r <= cylinder.outer + tol && xn[0] >= -tol &&
          xn[1] >= -tol && xn[2] >= -tol && xn[2] <= cylinder.height + tol))
      throw InputError(p.mesh.name + ": node " +
                       std::to_string(p.mesh.node_tags.empty() ? n + 1 : p.mesh.node_tags[n]) +
                       " lies outside the cylinder sector (radii " +
                       std::to_string(cylinder.inner) + " to " + std::to_string(cylinder.outer) +
                       ", x, y >= 0, height " + std::to_string(cylinder.height) + ")");
    for (std::size_t c = 0; c < 3; ++c) p.fixed[3 * n + c] = std::fabs(xn[c]) <= tol ? 1 : 0;
    on_bore[n] = std::fabs(r - cylinder.inner) <= tol ? 1 : 0;
    on_top[n] = std::fabs(xn[2] - cylinder.height) <= tol ? 1 : 0;
  }
  p.equation.assign(p.fixed.size(), -1);
  for (std::size_t d = 0; d < p.fixed.size(); ++d)
    if (!p.fixed[d]) p.equation[d] = p.equations++;

  // A face belongs to the bore (top) when all its nodes do.
  for (std::size_t b = 0; b < p.mesh.blocks.size(); ++b) {
    const ElementBlock &block = p.mesh.blocks[b];
    const host_common::Topology topo = host_common::topology(*block.type);
    const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
    std::map<int, FaceGroup> bore, top;
    for (std::size_t e = 0; e < block.size(); ++e)
      for (std::size_t f = 0; f < topo.faces.size(); ++f) {
        bool all_bore = true, all_top = true;
        for (int local : topo.faces[f].nodes) {
          const int node = block.nodes[e * nnode + static_cast<std::size_t>(local)];
          all_bore = all_bore && on_bore[static_cast<std::size_t>(node)];
          all_top = all_top && on_top[static_cast<std::size_t>(node)];
        }
        const int iface = static_cast<int>(f) + 1;
        if (all_bore) bore.try_emplace(iface, FaceGroup{b, iface, {}}).first->second.elements.push_back(e);
        if (all_top) top.try_emplace(iface, FaceGroup{b, iface, {}}).first->second.elements.push_back(e);
      }
    for (auto &[iface, group] : bore) p.bore.push_back(std::move(group));
    for (auto &[iface, group] : top) p.top.push_back(std::move(group));
  }
  if (p.bore.empty()) throw InputError("no element face lies on the bore (r = inner radius)");
  if (p.top.empty()) throw InputError("no element face lies on the top (z = height)");
  return p;
}

}  // namespace elasticity
