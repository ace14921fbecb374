/*
 * Builds a model on the first rank alone and leaves each rank with only its part of it. Small data
 * that every rank needs whole is broadcast. Supports, loads and node bases travel with the mesh
 * through send_parts, and coupling shares follow as one message per rank, since they need the
 * owners and numbers that send_parts returns. Each rank then rebuilds its local problem and
 * numbers its equations. The exchanges are matched by order, so every rank must go through the
 * same steps.
 */
#include "model_partition.hpp"

#include <petscsys.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "mesh_partition.hpp"
#include "ranks_together.hpp"

namespace elasticity {
namespace {

// Sends the length first, so that the other ranks can size the vector before the data arrives.
// Whatever they held is overwritten, and the length must fit an int.
void broadcast(std::vector<double> &v) {
  unsigned long n = v.size();
  MPI_Bcast(&n, 1, MPI_UNSIGNED_LONG, 0, PETSC_COMM_WORLD);
  v.resize(n);
  MPI_Bcast(v.data(), static_cast<int>(n), MPI_DOUBLE, 0, PETSC_COMM_WORLD);
}

void broadcast(std::string &s) {
  unsigned long n = s.size();
  MPI_Bcast(&n, 1, MPI_UNSIGNED_LONG, 0, PETSC_COMM_WORLD);
  s.resize(n);
  MPI_Bcast(s.data(), static_cast<int>(n), MPI_CHAR, 0, PETSC_COMM_WORLD);
}

}  // namespace

// Collective: every rank must call it, though `build` fills `whole` only on the first.
ModelProblem distributed_model(const std::function<ModelProblem()> &build) {
  const Ranks r;
  ModelProblem whole;
  on_first_rank([&] { whole = build(); }, r.rank);

  // What every rank needs whole: the materials, the couplings' names,
  // loads and reference points.
  std::vector<double> head;
  // The layout of `head` is known only by the order of writing, so the reads after the broadcast
  // must match it. With 2 block materials, E, nu and the count take indices 0 to 2, the pairs 3 to
  // 6, and the number of couplings is at 7.
  if (r.rank == 0) {
    const Problem &p = whole.problem;
    head = {p.material.E, p.material.nu, static_cast<double>(p.block_materials.size())};
    for (const Material &m : p.block_materials) head.insert(head.end(), {m.E, m.nu});
    head.push_back(static_cast<double>(whole.couplings.size()));
    for (const CouplingLoad &c : whole.couplings) {
      head.insert(head.end(), c.force.begin(), c.force.end());
      head.insert(head.end(), c.moment.begin(), c.moment.end());
      head.insert(head.end(), c.coupling.reference.begin(), c.coupling.reference.end());
    }
    head.push_back(p.bases.empty() ? 0.0 : 1.0);
  }
  broadcast(head);
  ModelProblem out;
  Problem &p = out.problem;
  std::size_t at = 0;
  p.material.E = head[at++];
  p.material.nu = head[at++];
  p.block_materials.resize(static_cast<std::size_t>(head[at++]));
  for (Material &m : p.block_materials) {
    m = p.material;
    m.E = head[at++];
    m.nu = head[at++];
  }
  out.couplings.resize(static_cast<std::size_t>(head[at++]));
  for (std::size_t k = 0; k < out.couplings.size(); ++k) {
    CouplingLoad &c = out.couplings[k];
    // `whole` has no couplings on the other ranks. The strings cannot go in `head`, so they are
    // broadcast here, once per coupling in the same order on every rank.
    if (r.rank == 0) {
      c.surface = whole.couplings[k].surface;
      c.point = whole.couplings[k].point;
    }
    broadcast(c.surface);
    broadcast(c.point);
    for (double &v : c.force) v = head[at++];
    for (double &v : c.moment) v = head[at++];
    for (double &v : c.coupling.reference) v = head[at++];
  }
  // Per node its supports and load, and where nodes have bases of their
  // own (inclined symmetry planes) its basis' rows, zeros for none.
  const bool bases = head[at++] != 0.0;
  // Three support flags, three loads and, with bases, nine row values.
  const std::size_t stride = bases ? 15 : 6;

  // The mesh with each node's supports and load.
  std::vector<double> values;
  if (r.rank == 0) {
    const std::size_t nodes = whole.problem.mesh.node_count();
    values.assign(stride * nodes, 0.0);
    // Degree of freedom 7 is component 1 of node 2: with a stride of 6 its support goes to 13 and
    // its load to 16.
    for (std::size_t d = 0; d < 3 * nodes; ++d) {
      values[stride * (d / 3) + d % 3] = whole.problem.fixed[d];
      values[stride * (d / 3) + 3 + d % 3] = whole.load[d];
    }
    if (bases)
      for (std::size_t n = 0; n < nodes; ++n)
        if (const double *rows = whole.problem.bases.of(n)) std::copy(rows, rows + 9, &values[stride * n + 6]);
    // `values` now holds these, so they are released before the parts are built. The couplings
    // stay, as their shares are still to be cut.
    whole.problem.bases = {};
    whole.problem.fixed = {};
    whole.problem.equation = {};
    whole.load = {};
    whole.connected = {};
    out.groups = std::move(whole.groups);
  }
  std::vector<int> owner;
  std::vector<long long> number;
  ReceivedPart received = send_parts(whole.problem.mesh, values, stride, &owner, &number);
  p.part = received_partition(received);
  const long long first_owned = received.owned > 0 ? received.global.front() : 0;

  // Each rank's share of every coupling.
  std::vector<double> entries;
  if (r.rank == 0) {
    // A message holds, for each coupling, a count and then that many entries. A rank without a
    // share still gets the zero count, which keeps its reading in step.
    for (int to = 1; to < r.size; ++to) {
      std::vector<double> message;
      for (const CouplingLoad &c : whole.couplings) {
        const std::vector<double> e = coupling_entries(c.coupling, owner, number, to);
        message.push_back(static_cast<double>(e.size() / kCouplingEntry));
        message.insert(message.end(), e.begin(), e.end());
      }
      MPI_Send(message.data(), static_cast<int>(message.size()), MPI_DOUBLE, to, 401, PETSC_COMM_WORLD);
    }
    for (const CouplingLoad &c : whole.couplings) {
      const std::vector<double> e = coupling_entries(c.coupling, owner, number, 0);
      entries.push_back(static_cast<double>(e.size() / kCouplingEntry));
      entries.insert(entries.end(), e.begin(), e.end());
    }
    // The whole can go only now, after the first rank has cut its own share too.
    whole = ModelProblem{};
    owner = {};
    number = {};
  } else {
    MPI_Status status;
    // The receiver cannot know the length beforehand, so it asks for it before making room.
    MPI_Probe(0, 401, PETSC_COMM_WORLD, &status);
    int count = 0;
    MPI_Get_count(&status, MPI_DOUBLE, &count);
    entries.resize(static_cast<std::size_t>(count));
    MPI_Recv(entries.data(), count, MPI_DOUBLE, 0, 401, PETSC_COMM_WORLD, MPI_STATUS_IGNORE);
  }
  // The cursor starts again, now in `entries`. Counts of 2 and 0 move it to 1, past two entries,
  // then one further.
  at = 0;
  for (CouplingLoad &c : out.couplings) {
    const std::size_t n = static_cast<std::size_t>(entries[at++]);
    const std::vector<double> mine(entries.begin() + static_cast<long>(at),
                                   entries.begin() + static_cast<long>(at + n * kCouplingEntry));
    at += n * kCouplingEntry;
    c.coupling = local_coupling(mine, c.coupling.reference, first_owned);
  }

  // The part's problem: supports, equations, loads on the owned nodes
  // (a ghost's load is its owner's).
  p.mesh = std::move(received.mesh);
  const std::size_t nodes = p.mesh.node_count();
  p.fixed.resize(3 * nodes);
  out.load.assign(3 * nodes, 0.0);
  for (std::size_t d = 0; d < 3 * nodes; ++d) {
    p.fixed[d] = received.values[stride * (d / 3) + d % 3] != 0.0 ? 1 : 0;
    if (d / 3 < received.owned) out.load[d] = received.values[stride * (d / 3) + 3 + d % 3];
  }
  if (bases) {
    // A basis' rows are unit vectors: all zeros is none.
    p.bases.of_node.assign(nodes, -1);
    for (std::size_t n = 0; n < nodes; ++n) {
      const double *rows = &received.values[stride * n + 6];
      if (std::all_of(rows, rows + 9, [](double v) { return v == 0.0; })) continue;
      // The index is taken before the push, so it is that of the row block about to be added.
      p.bases.of_node[n] = static_cast<int>(p.bases.rows.size());
      std::array<double, 9> b;
      std::copy(rows, rows + 9, b.begin());
      p.bases.rows.push_back(b);
    }
  }
  received.values = {};
  p.used.assign(nodes, 1);
  out.connected.assign(nodes, 1);
  // Equations are local and include free ghosts; a fixed degree of freedom keeps -1 and uses up no
  // number.
  p.equation.assign(3 * nodes, -1);
  for (std::size_t d = 0; d < 3 * nodes; ++d)
    if (!p.fixed[d]) p.equation[d] = p.equations++;
  // Ghosts are left out here, so a node shared by several ranks counts once in the global total.
  std::size_t owned_free = 0;
  for (std::size_t d = 0; d < 3 * p.part.owned; ++d) owned_free += p.fixed[d] ? 0 : 1;
  p.free_dofs = static_cast<std::size_t>(p.part.total(static_cast<double>(owned_free)));

  // The couplings' resultants over every rank's nodes, against the model's
  // size (the diagonal of its bounding box).
  std::vector<double> box{INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY};
  // The upper bounds are kept negated, so one minimum serves both ends: x from 2 to 5 gives 2 and
  // -5, a span of 3. A rank without nodes leaves infinities, which do not affect the result.
  for (std::size_t n = 0; n < nodes; ++n)
    for (std::size_t c = 0; c < 3; ++c) {
      box[c] = std::min(box[c], p.mesh.coords[3 * n + c]);
      box[3 + c] = std::min(box[3 + c], -p.mesh.coords[3 * n + c]);
    }
  MPI_Allreduce(MPI_IN_PLACE, box.data(), 6, MPI_DOUBLE, MPI_MIN, PETSC_COMM_WORLD);
  double length = 0.0;
  for (std::size_t c = 0; c < 3; ++c) {
    const double span = -box[3 + c] - box[c];
    length += span * span;
  }
  length = std::sqrt(length);
  // A rank's forces give only its part of the resultant, so the six components are summed over the
  // ranks before they are compared with the prescribed force and moment.
  for (CouplingLoad &c : out.couplings) {
    const std::vector<double> f = distribute(c.coupling, nodes, c.force, c.moment);
    std::array<double, 6> resultant = coupling_resultant(p.mesh, c.coupling, f);
    p.part.sum_over_ranks(resultant.data(), 6);
    c.resultant_difference = resultant_difference(resultant, c.force, c.moment, length);
  }
  return out;
}

}  // namespace elasticity
