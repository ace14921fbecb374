/*
 * Evaluates the Jacobian determinant of each element at its rule points and, for second-order
 * types, at its nodes, working through the blocks in batches. Bad elements of the whole mesh are
 * collected before a single InputError reports them, so the user sees the full count at once. It
 * returns silently if there are none.
 */
#include "orientation.hpp"

#include <algorithm>

#include "block_arrays.hpp"
#include "input_error.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

// The natural derivatives at the nodes of a second-order type (none for a
// linear one, whose determinant the rule's points already bound): all but
// a pyramid's apex, where its functions have no derivative.
std::vector<std::vector<double>> node_derivatives(const ElementType &type) {
  std::vector<std::vector<double>> out;
  if (type.order == 1) return out;
  const host_common::Topology topo = host_common::topology(type);
  for (const std::array<double, 3> &xi : topo.natural) {
    if (type.shape == host_common::Shape::pyramid && xi[2] >= 1.0) continue;
    out.push_back(host_common::derivatives_at(type, xi));
  }
  return out;
}

}  // namespace

void refuse_inverted_elements(const Mesh &mesh) {
  std::size_t count = 0;
  std::string named;
  for (const ElementBlock &block : mesh.blocks) {
    const ElementType &type = *block.type;
    std::vector<std::vector<double>> at;
    // Rule points and nodes go into one list of derivative tables, so the loop below treats them
    // alike.
    for (const PointData &p : host_common::rule_points(type)) at.push_back(p.dnat);
    for (std::vector<double> &d : node_derivatives(type)) at.push_back(std::move(d));
    const int nnode = type.nodes, ndim = 3;
    const std::vector<std::size_t> elements = host_common::all_elements(block);
    std::vector<double> coor, dglob, jac, det;
    std::vector<char> bad;
    for (std::size_t first = 0; first < elements.size(); first += kBlockSize) {
      // The last batch holds what remains and may be smaller.
      const std::size_t n = std::min(kBlockSize, elements.size() - first);
      const int nel = static_cast<int>(n);
      host_common::gather_block(mesh.coords, block, &elements[first], n, coor);
      dglob.resize(3 * n * static_cast<std::size_t>(nnode));
      jac.resize(9 * n);
      det.resize(n);
      // Cleared for each batch, or flags of the previous one would be charged to the wrong
      // elements.
      bad.assign(n, 0);
      for (const std::vector<double> &dnat : at) {
        ebudnx(&nel, &ndim, &nnode, &nnode, coor.data(), dnat.data(), dglob.data(), jac.data(),
               det.data());
        // Written as a negated comparison so that a zero or NaN determinant counts as bad too.
        for (std::size_t e = 0; e < n; ++e)
          if (!(det[e] > 0.0)) bad[e] = 1;
      }
      for (std::size_t e = 0; e < n; ++e) {
        if (!bad[e]) continue;
        // Counting goes on past ten; only the naming stops. The flag makes an element count once,
        // however many of its points fail.
        if (++count <= 10) {
          const std::size_t element = first + e;
          named += (named.empty() ? "" : ", ") + std::string(type.name) + " " +
                   std::to_string(block.tags.empty() ? element + 1 : block.tags[element]);
        }
      }
    }
  }
  if (count == 0) return;
  throw host_common::InputError(mesh.name + ": " + std::to_string(count) +
                   (count == 1 ? " element is" : " elements are") +
                   " inverted or tangled (the Jacobian determinant is not positive at a point "
                   "of its rule" +
                   " or at a node): " + named + (count > 10 ? ", ..." : ""));
}

}  // namespace elasticity
