/*
 * Checks a solved displacement field for equilibrium. balance gets the internal forces K u from
 * internal_forces, subtracts the loads and splits the residual: at the supports it is the
 * reaction, on the free equations an error. It then sums forces, moments and energies and divides
 * each imbalance by the size of the terms behind it. On a distributed model the nodal shares are
 * summed between the parts first, and totals over the owned nodes are reduced over the ranks
 * afterwards, so every rank must take part.
 */
#include "equilibrium.hpp"

#include <algorithm>
#include <cmath>

#include "block_arrays.hpp"
#include "element_stiffness.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

double norm3(const double *v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The lower of two values, NaN when either is (std::min would drop it).
double lowest(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }

}  // namespace

// Multiplies by u element by element, without an assembled matrix. Only node pairs a <= b are
// stored, so an off-diagonal block is applied twice, once as it stands and once transposed. The
// magnitudes add |k u| term by term, so cancellation in the forces does not hide how large the
// terms were.
InternalForces internal_forces(const Problem &problem, const std::vector<double> &u) {
  std::vector<double> r(u.size(), 0.0), size(u.size(), 0.0), coor;
  BlockStiffness ke;
  for (std::size_t which = 0; which < problem.mesh.blocks.size(); ++which) {
    const ElementBlock &block = problem.mesh.blocks[which];
    StiffnessKernel kernel(*block.type, problem.material_of(which));
    const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
    const std::vector<std::size_t> elements = host_common::all_elements(block);
    for (std::size_t first = 0; first < elements.size(); first += kBlockSize) {
      const std::size_t n = std::min(kBlockSize, elements.size() - first);
      host_common::gather_block(problem.mesh.coords, block, &elements[first], n, coor);
      kernel.compute(coor.data(), n, ke);
      for (std::size_t e = 0; e < n; ++e) {
        const int *nodes = &block.nodes[(first + e) * nnode];
        for (int b = 0; b < ke.nnode; ++b)
          for (int a = 0; a <= b; ++a) {
            const std::size_t A = 3 * static_cast<std::size_t>(nodes[a]);
            const std::size_t B = 3 * static_cast<std::size_t>(nodes[b]);
            for (int j = 0; j < 3; ++j)
              for (int i = 0; i < 3; ++i) {
                // For a = 0, b = 1, i = 0, j = 2 this reads pair 1, entry 6, and adds to the x row
                // of node 0 and, mirrored, to the z row of node 1.
                const double k = ke.at(e, a, b, i + 3 * j);
                const std::size_t I = A + static_cast<std::size_t>(i), J = B + static_cast<std::size_t>(j);
                r[I] += k * u[J];
                size[I] += std::fabs(k * u[J]);
                // A diagonal block already holds both (i, j) and (j, i); mirroring it would count
                // its entries twice.
                if (a != b) {
                  r[J] += k * u[I];
                  size[J] += std::fabs(k * u[I]);
                }
              }
          }
      }
    }
  }
  return {std::move(r), std::move(size)};
}

Balance balance(const ModelProblem &model, const std::vector<double> &u) {
  const Problem &p = model.problem;
  const Partition &part = p.part;
  // On a part: the ghosts' shares of the internal forces summed into every
  // node (its owner's load too), the sums over the owned nodes, then over
  // the ranks.
  InternalForces internal = internal_forces(p, u);
  part.sum_shared(internal.forces, 3);
  part.sum_shared(internal.magnitudes, 3);
  std::vector<double> f = model.load;
  part.sum_shared(f, 3);
  const std::vector<double> &r = internal.forces;
  // The loop up to this count relies on the owned nodes being numbered first; a shared node then
  // enters the totals on its owner alone.
  const std::size_t nodes = p.mesh.node_count(), owned = part.distributed() ? part.owned : nodes;
  Balance out;
  // Lowest and negated highest coordinates.
  std::vector<double> box{INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY};
  for (std::size_t n = 0; n < nodes; ++n)
    if (model.connected[n])
      for (std::size_t c = 0; c < 3; ++c) {
        box[c] = std::min(box[c], p.mesh.coords[3 * n + c]);
        box[3 + c] = std::min(box[3 + c], -p.mesh.coords[3 * n + c]);
      }
  lowest_over_ranks(part, box);
  double length = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    // With x from 1 to 3 the box holds 1 and -3, so the centre is 0.5 (1 + 3) = 2 and the extent 3
    // - 1 = 2.
    out.centre[c] = 0.5 * (box[c] - box[3 + c]);
    length += (-box[3 + c] - box[c]) * (-box[3 + c] - box[c]);
  }
  length = std::sqrt(length);
  // The residual r - f and its size |K| |u| + |f| by dof: at a node with a
  // basis along its rows, as its dofs are. The reactions are the residual
  // at the supports, back along x, y, z.
  std::vector<double> residual(3 * nodes), size(3 * nodes);
  for (std::size_t d = 0; d < 3 * nodes; ++d) {
    residual[d] = r[d] - f[d];
    size[d] = internal.magnitudes[d] + std::fabs(f[d]);
  }
  // The fixed flags refer to the rotated directions, so the residual must be turned before they
  // pick its rows.
  p.bases.to_local(residual);
  p.bases.to_local_sizes(size);
  out.reactions.assign(3 * nodes, 0.0);
  for (std::size_t d = 0; d < 3 * nodes; ++d)
    if (model.connected[d / 3] && p.fixed[d]) out.reactions[d] = residual[d];
  p.bases.to_global(out.reactions);
  // The largest residual and size, negated for lowest_over_ranks.
  std::vector<double> largest{0.0, 0.0};
  double scale = 0.0, energy_size = 0.0;
  for (std::size_t n = 0; n < owned; ++n) {
    const double *x = &p.mesh.coords[3 * n];
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t d = 3 * n + c;
      out.work += f[d] * u[d];
      out.element_energy += u[d] * r[d];
      energy_size += std::fabs(u[d]) * internal.magnitudes[d];
      if (!model.connected[n]) continue;
      if (!p.fixed[d]) {
        largest[0] = lowest(largest[0], -std::fabs(residual[d]));
        largest[1] = lowest(largest[1], -size[d]);
      }
      out.applied_force[c] += f[d];
      out.reaction_force[c] += out.reactions[d];
    }
    if (!model.connected[n]) continue;
    add_moment(x, out.centre, &f[3 * n], out.applied_moment);
    add_moment(x, out.centre, &out.reactions[3 * n], out.reaction_moment);
    scale += norm3(&f[3 * n]) + norm3(&out.reactions[3 * n]);
  }
  if (part.distributed()) {
    // The order must match the unpacking below: four scalars, then four vectors of three, sixteen
    // values in all.
    std::vector<double> sums{out.work, out.element_energy, energy_size, scale};
    for (const std::array<double, 3> *v : {&out.applied_force, &out.reaction_force, &out.applied_moment,
                                           &out.reaction_moment})
      sums.insert(sums.end(), v->begin(), v->end());
    part.sum_over_ranks(sums.data(), sums.size());
    out.work = sums[0];
    out.element_energy = sums[1];
    energy_size = sums[2];
    scale = sums[3];
    std::size_t at = 4;
    for (std::array<double, 3> *v : {&out.applied_force, &out.reaction_force, &out.applied_moment,
                                     &out.reaction_moment})
      for (double &c : *v) c = sums[at++];
    lowest_over_ranks(part, largest);
  }
  const double largest_residual = -largest[0], largest_size = -largest[1];
  std::array<double, 3> sum_force{}, sum_moment{};
  for (std::size_t c = 0; c < 3; ++c) {
    sum_force[c] = out.applied_force[c] + out.reaction_force[c];
    sum_moment[c] = out.applied_moment[c] + out.reaction_moment[c];
  }
  // With nothing to scale by, the ratio is infinite rather than zero, so a model without forces
  // does not read as balanced. A NaN scale fails the comparison too and also gives infinity.
  out.force_imbalance = scale > 0.0 ? norm3(sum_force.data()) / scale : INFINITY;
  out.moment_imbalance = scale > 0.0 ? norm3(sum_moment.data()) / (scale * length) : INFINITY;
  out.residual = largest_size > 0.0 ? largest_residual / largest_size : INFINITY;
  out.energy_difference = energy_size > 0.0 ? std::fabs(out.work - out.element_energy) / energy_size : INFINITY;
  return out;
}

// The ranks' values lie end to end, so entry k belongs to value k mod m: with m = 2, entry 2 is
// the second rank's first value. The first rank's values overwrite the input and later ones are
// merged through lowest, which carries a NaN from one rank to the result. The length must be the
// same on every rank.
void lowest_over_ranks(const Partition &part, std::vector<double> &values) {
  if (!part.distributed()) return;
  const std::vector<double> all = part.all(values);  // every rank's, in turn
  const std::size_t m = values.size();
  for (std::size_t k = 0; k < all.size(); ++k) values[k % m] = k < m ? all[k] : lowest(values[k % m], all[k]);
}

}  // namespace elasticity
