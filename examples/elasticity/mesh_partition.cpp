/*
 * Cuts a mesh over the ranks of PETSC_COMM_WORLD and builds each rank's Problem from its own part.
 * An embedded sector is made in place, each rank generating its range of cells and asking the
 * owners for the numbers of its ghost nodes; a mesh that is read stays on the first rank, which
 * partitions it, chooses node owners and sends every rank its piece. Both paths put a rank's owned
 * nodes first and its ghosts after them, with PETSc numbers contiguous by rank, and both end in
 * finish. The exchanges are collective, so all ranks must reach them in the same order.
 */
#include "mesh_partition.hpp"

#include <petscmat.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "generators.hpp"
#include "orientation.hpp"
#include "ranks_together.hpp"
#include "sparse_cholesky.hpp"

namespace elasticity {
namespace {

// Turns a PETSc error code into an exception, so a sequence of calls stops at the first failure
// with the name of the call.
void check_petsc(PetscErrorCode code, const char *what) {
  if (code != 0) throw host_common::SolverError(std::string("PETSc failed in ") + what);
}

// The collective sums and gathers the study's reductions go through.
Partition collective_partition() {
  Partition p;
  p.sum_over_ranks = [](double *values, std::size_t n) {
    MPI_Allreduce(MPI_IN_PLACE, values, static_cast<int>(n), MPI_DOUBLE, MPI_SUM, PETSC_COMM_WORLD);
  };
  // Every rank gets all values in rank order. The ranks may hold different amounts, so the counts
  // are gathered first: counts 2, 0, 3 give starts 0, 2, 2 and 5 values in all.
  p.gather_all = [](const std::vector<double> &mine) {
    const Ranks r;
    int n = static_cast<int>(mine.size());
    std::vector<int> counts(static_cast<std::size_t>(r.size)), starts(static_cast<std::size_t>(r.size), 0);
    MPI_Allgather(&n, 1, MPI_INT, counts.data(), 1, MPI_INT, PETSC_COMM_WORLD);
    for (std::size_t k = 1; k < counts.size(); ++k) starts[k] = starts[k - 1] + counts[k - 1];
    std::vector<double> all(static_cast<std::size_t>(starts.back() + counts.back()));
    MPI_Allgatherv(mine.data(), n, MPI_DOUBLE, all.data(), counts.data(), starts.data(), MPI_DOUBLE,
                   PETSC_COMM_WORLD);
    return all;
  };
  // Like gather_all, but only the first rank sizes the result; the others return an empty vector,
  // as MPI reads the receive arguments at the root alone.
  p.gather_first = [](const std::vector<double> &mine) {
    const Ranks r;
    int n = static_cast<int>(mine.size());
    std::vector<int> counts(static_cast<std::size_t>(r.size)), starts(static_cast<std::size_t>(r.size), 0);
    MPI_Gather(&n, 1, MPI_INT, counts.data(), 1, MPI_INT, 0, PETSC_COMM_WORLD);
    std::vector<double> all;
    if (r.rank == 0) {
      for (std::size_t k = 1; k < counts.size(); ++k) starts[k] = starts[k - 1] + counts[k - 1];
      all.resize(static_cast<std::size_t>(starts.back() + counts.back()));
    }
    MPI_Gatherv(mine.data(), n, MPI_DOUBLE, all.data(), counts.data(), starts.data(), MPI_DOUBLE, 0,
                PETSC_COMM_WORLD);
    return all;
  };
  p.on_first = [](const std::function<void()> &work) { on_first_rank(work, Ranks().rank); };
  // Only the first rank's `each` is read, entry k going to rank k. A rank without an entry keeps
  // count 0 and receives an empty vector; entries beyond the number of ranks are not sent.
  p.send_from_first = [](const std::vector<std::vector<double>> &each) {
    const Ranks r;
    std::vector<int> counts(static_cast<std::size_t>(r.size), 0), starts(static_cast<std::size_t>(r.size), 0);
    std::vector<double> all;
    if (r.rank == 0) {
      for (std::size_t k = 0; k < each.size() && k < counts.size(); ++k) {
        counts[k] = static_cast<int>(each[k].size());
        starts[k] = static_cast<int>(all.size());
        all.insert(all.end(), each[k].begin(), each[k].end());
      }
    }
    int n = 0;
    // Each rank learns its own count first, since it must size `mine` before the values arrive.
    MPI_Scatter(counts.data(), 1, MPI_INT, &n, 1, MPI_INT, 0, PETSC_COMM_WORLD);
    std::vector<double> mine(static_cast<std::size_t>(n));
    MPI_Scatterv(all.data(), counts.data(), starts.data(), MPI_DOUBLE, mine.data(), n, MPI_DOUBLE, 0,
                 PETSC_COMM_WORLD);
    return mine;
  };
  // Adds up the contributions that several ranks hold for one node and gives every copy the sum.
  // values has `width` entries per local node, owned nodes first and then ghosts, which is the
  // order of the vector's local form, so it is copied in and out unchanged.
  p.sum_shared_nodes = [](const Partition &part, std::vector<double> &values, std::size_t width) {
    const auto check = check_petsc;
    const std::size_t nodes = part.global.size();
    // The ghosts are numbered by node, not by entry: a block vector takes block indices, while its
    // local size is counted in entries, width times the owned nodes.
    std::vector<PetscInt> ghosts(part.global.begin() + static_cast<long>(part.owned), part.global.end());
    Vec v, local;
    check(VecCreateGhostBlock(PETSC_COMM_WORLD, static_cast<PetscInt>(width),
                              static_cast<PetscInt>(width * part.owned), PETSC_DECIDE,
                              static_cast<PetscInt>(ghosts.size()), ghosts.data(), &v),
          "VecCreateGhostBlock");
    PetscScalar *x = nullptr;
    check(VecGhostGetLocalForm(v, &local), "VecGhostGetLocalForm");
    check(VecGetArray(local, &x), "VecGetArray");
    std::copy(values.begin(), values.begin() + static_cast<long>(width * nodes), x);
    check(VecRestoreArray(local, &x), "VecRestoreArray");
    check(VecGhostRestoreLocalForm(v, &local), "VecGhostRestoreLocalForm");
    // The reverse pass must come first. If the owner holds 2 for a node and a ghost copy 3, it
    // makes the owner's value 5; the forward pass then overwrites the ghost's 3 with 5. The other
    // way round the ghost's share would be lost.
    check(VecGhostUpdateBegin(v, ADD_VALUES, SCATTER_REVERSE), "VecGhostUpdateBegin");
    check(VecGhostUpdateEnd(v, ADD_VALUES, SCATTER_REVERSE), "VecGhostUpdateEnd");
    check(VecGhostUpdateBegin(v, INSERT_VALUES, SCATTER_FORWARD), "VecGhostUpdateBegin");
    check(VecGhostUpdateEnd(v, INSERT_VALUES, SCATTER_FORWARD), "VecGhostUpdateEnd");
    const PetscScalar *y = nullptr;
    check(VecGhostGetLocalForm(v, &local), "VecGhostGetLocalForm");
    check(VecGetArrayRead(local, &y), "VecGetArrayRead");
    std::copy(y, y + width * nodes, values.begin());
    check(VecRestoreArrayRead(local, &y), "VecRestoreArrayRead");
    check(VecGhostRestoreLocalForm(v, &local), "VecGhostRestoreLocalForm");
    VecDestroy(&v);
  };
  return p;
}

// Renumbers the mesh's nodes to new_index (a permutation).
void renumber(Mesh &mesh, const std::vector<std::size_t> &new_index) {
  // new_index[n] is the new place of old node n: with {2, 0, 1} the coordinates of node 0 move to
  // place 2, and elements naming node 0 then name 2. Only the mesh is changed, so arrays per node
  // kept beside it must be permuted by the caller.
  std::vector<double> coords(mesh.coords.size());
  for (std::size_t n = 0; n < new_index.size(); ++n)
    for (std::size_t c = 0; c < 3; ++c) coords[3 * new_index[n] + c] = mesh.coords[3 * n + c];
  mesh.coords = std::move(coords);
  for (host_common::ElementBlock &b : mesh.blocks)
    for (int &node : b.nodes) node = static_cast<int>(new_index[static_cast<std::size_t>(node)]);
}

// The whole mesh's elements and nodes, summed over the ranks' parts.
void add_totals(Partition &part, const Mesh &mesh) {
  // Only owned nodes are counted, so a node on an interface counts once although several ranks
  // hold it. The counts travel as doubles because sum_over_ranks takes doubles; whole numbers are
  // exact there up to 2^53.
  double sizes[2] = {0.0, static_cast<double>(part.owned)};
  for (const host_common::ElementBlock &b : mesh.blocks)
    if (b.type->dim == 3) sizes[0] += static_cast<double>(b.size());
  part.sum_over_ranks(sizes, 2);
  part.elements = static_cast<std::size_t>(sizes[0]);
  part.nodes = static_cast<std::size_t>(sizes[1]);
}

// The sum over the lower ranks: values 5, 7, 4 give 0, 5, 12. MPI_Exscan leaves the first rank's
// result undefined, which is why 0 is returned there explicitly.
long long exclusive_sum(long long mine) {
  long long before = 0;
  MPI_Exscan(&mine, &before, 1, MPI_LONG_LONG, MPI_SUM, PETSC_COMM_WORLD);
  const Ranks r;
  return r.rank == 0 ? 0 : before;
}

// Collective through add_totals. The totals are taken before the mesh and the partition are moved
// into the problem.
Problem finish(Mesh mesh, Partition part, const Cylinder &cylinder, const Material &material,
               double tolerance) {
  add_totals(part, mesh);
  return make_problem(std::move(mesh), cylinder, material, tolerance, std::move(part));
}

// The problem of a part of a mesh cut by elements: its `owned` nodes
// first, `global` the numbers of all its nodes across the ranks.
Problem part_problem(Mesh mesh, std::size_t owned, std::vector<long long> global, std::size_t unused,
                     const Cylinder &cylinder, const Material &material, double tolerance) {
  Partition part = collective_partition();
  part.owned = owned;
  part.global = std::move(global);
  Problem p = finish(std::move(mesh), std::move(part), cylinder, material, tolerance);
  p.unused_nodes = unused;  // left out of every part
  return p;
}

// The ranks' ranges of cells, first[r] to first[r + 1]: equal in nodes
// owned. The first rank also owns the face at angle 0 (every other rank
// owns the nodes beyond its lower face), so it takes fewer cells, as many
// as that face has nodes: measured on the first two slabs.
std::vector<std::size_t> cell_ranges(const ElementType &type, int level, int ranks) {
  // Two slabs hold the face at angle 0 plus twice the nodes one slab adds. With 4 cells per slab
  // and 27 nodes in two slabs, 9 of them beyond the first, face is 27 - 18 = 9 and extra is 9 / 9
  // * 4 = 4 cells. For 16 cells on 2 ranks share is 20 / 2 = 10 and the cut falls at 10 - 4 = 6:
  // the ranks take 6 and 10 cells, about 22.5 nodes each.
  const std::size_t cells = host_common::sector_cell_count(level),
                    slab = host_common::sector_slab_cells(level);
  const host_common::SectorPart two = host_common::sector_part(type, level, 0, 2 * slab);
  const double second = static_cast<double>(
      std::count_if(two.first_cell.begin(), two.first_cell.end(), [&](std::size_t c) { return c >= slab; }));
  const double face = static_cast<double>(two.first_cell.size()) - 2.0 * second;
  const double extra = face / second * static_cast<double>(slab);  // in cells
  const double share = (static_cast<double>(cells) + extra) / ranks;
  std::vector<std::size_t> first(static_cast<std::size_t>(ranks) + 1, 0);
  // With many ranks k * share can be less than extra; the bound at 0 then leaves the first ranks
  // with empty ranges instead of a negative start.
  for (std::size_t k = 1; k < first.size(); ++k)
    first[k] = std::min(cells, static_cast<std::size_t>(std::max(0.0, std::round(static_cast<double>(k) * share - extra))));
  // Set outright, so that rounding cannot leave the last cells without a rank.
  first.back() = cells;
  return first;
}

}  // namespace

// Collective. No rank holds the whole mesh: each generates the cells of its own range, and the
// ranks talk only to number the nodes they share.
Problem distributed_sector(const ElementType &type, int level, const Cylinder &cylinder,
                           const Material &material) {
  const Ranks r;
  host_common::Sector s;
  s.inner = cylinder.inner;
  s.outer = cylinder.outer;
  s.height = cylinder.height;
  const std::vector<std::size_t> first = cell_ranges(type, level, r.size);
  const std::size_t me = static_cast<std::size_t>(r.rank);
  host_common::SectorPart sp = host_common::sector_part(type, level, first[me], first[me + 1], s);

  // Own nodes first, in the order they were made, then the ghosts with
  // the rank that owns each.
  const std::size_t nodes = sp.mesh.node_count();
  std::vector<std::size_t> new_index(nodes);
  std::size_t owned = 0;
  // Ownership follows from first_cell and the ranges alone, without messages. The ghosts need a
  // second pass because their places start after the final count of owned nodes.
  for (std::size_t n = 0; n < nodes; ++n)
    if (sp.first_cell[n] >= first[me]) new_index[n] = owned++;  // lower cells belong to lower ranks
  std::size_t ghost = owned;
  std::vector<long long> key(nodes);
  std::vector<int> owner(nodes, r.rank);
  for (std::size_t n = 0; n < nodes; ++n) {
    if (sp.first_cell[n] < first[me]) {
      new_index[n] = ghost++;
      // The last range starting at or before the cell: with first = {0, 6, 16}, cell 6 gives
      // upper_bound at index 2, so rank 1. Empty ranges are passed over: with {0, 0, 6}, cell 0
      // also gives rank 1.
      owner[new_index[n]] = static_cast<int>(
          std::upper_bound(first.begin(), first.end(), sp.first_cell[n]) - first.begin() - 1);
    }
    // The keys follow the new numbering too, as renumber changes only the mesh and the lookups
    // below index key by new number.
    key[new_index[n]] = sp.key[n];
  }
  renumber(sp.mesh, new_index);
  Mesh mesh = std::move(sp.mesh);
  sp = {};

  // PETSc's numbers: own nodes contiguous after the lower ranks'; each
  // ghost's asked of its owner by key.
  const long long offset = exclusive_sum(static_cast<long long>(owned));
  // -1 marks a node still without a number; any left after the exchange are counted below.
  std::vector<long long> number(nodes, -1);
  for (std::size_t n = 0; n < owned; ++n) number[n] = offset + static_cast<long long>(n);
  // The owned nodes sorted by key, so that each question from another rank is answered by a binary
  // search.
  std::vector<std::size_t> by_key(owned);
  std::iota(by_key.begin(), by_key.end(), std::size_t{0});
  std::sort(by_key.begin(), by_key.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  const std::size_t size = static_cast<std::size_t>(r.size);
  // MPI_Alltoallv sends one contiguous run per rank, so the questions must be grouped by owner.
  // The same order later matches each answer to its ghost.
  std::vector<std::size_t> asking(nodes - owned);  // ghosts in order of their owners
  std::iota(asking.begin(), asking.end(), owned);
  std::stable_sort(asking.begin(), asking.end(), [&](std::size_t a, std::size_t b) { return owner[a] < owner[b]; });
  std::vector<int> send_count(size, 0), recv_count(size), send_start(size, 0), recv_start(size, 0);
  std::vector<long long> question;
  for (std::size_t n : asking) {
    ++send_count[static_cast<std::size_t>(owner[n])];
    question.push_back(key[n]);
  }
  // The ranks first exchange how many keys they will ask for, which sizes `asked` and gives the
  // starts of both exchanges.
  MPI_Alltoall(send_count.data(), 1, MPI_INT, recv_count.data(), 1, MPI_INT, PETSC_COMM_WORLD);
  for (std::size_t k = 1; k < size; ++k) {
    send_start[k] = send_start[k - 1] + send_count[k - 1];
    recv_start[k] = recv_start[k - 1] + recv_count[k - 1];
  }
  std::vector<long long> asked(static_cast<std::size_t>(recv_start.back() + recv_count.back()));
  MPI_Alltoallv(question.data(), send_count.data(), send_start.data(), MPI_LONG_LONG, asked.data(),
                recv_count.data(), recv_start.data(), MPI_LONG_LONG, PETSC_COMM_WORLD);
  // Each key is replaced in place by the node's PETSc number, or by -1 when this rank does not own
  // such a node, so the answers keep the order of the questions.
  for (long long &k : asked) {
    const auto it = std::lower_bound(by_key.begin(), by_key.end(), k,
                                     [&](std::size_t a, long long v) { return key[a] < v; });
    k = it != by_key.end() && key[*it] == k ? number[*it] : -1;
  }
  // The same exchange backwards, with the send and receive counts swapped; the answers overwrite
  // the keys in question.
  MPI_Alltoallv(asked.data(), recv_count.data(), recv_start.data(), MPI_LONG_LONG, question.data(),
                send_count.data(), send_start.data(), MPI_LONG_LONG, PETSC_COMM_WORLD);
  for (std::size_t k = 0; k < asking.size(); ++k) number[asking[k]] = question[k];
  // A node its owner does not hold would be a fault of the cell ranges;
  // every rank learns of it.
  double missing = static_cast<double>(std::count(number.begin(), number.end(), -1LL));
  // Summed so that all ranks throw together; a rank throwing alone would leave the others waiting
  // in the next collective call.
  MPI_Allreduce(MPI_IN_PLACE, &missing, 1, MPI_DOUBLE, MPI_SUM, PETSC_COMM_WORLD);
  if (missing > 0) throw host_common::SolverError("a ghost node of the sector has no owner");

  Partition part = collective_partition();
  part.owned = owned;
  part.global = std::move(number);
  return finish(std::move(mesh), std::move(part), cylinder, material, 1e-9);
}

namespace {

// The element of every solid block in turn, numbered across the blocks.
struct Element {
  // `index` counts within its block: the element's nodes start at index times the type's nodes per
  // element.
  std::size_t block, index;
};

// Each element's part, on one process for `parts` parts: PT-Scotch through
// PETSc's MatPartitioning on the elements' graph (two elements adjacent
// when they share a face: three corners or more). Without PT-Scotch,
// equal ranges of the elements in their order.
std::vector<int> element_parts(const Mesh &whole, const std::vector<Element> &elements, int parts) {
  const std::size_t total = elements.size();
  std::vector<int> out(total, 0);
  if (parts == 1 || total == 0) return out;
#if PETSC_HAVE_PTSCOTCH
  // Elements per node (their corners), as compressed rows.
  std::vector<std::size_t> start(whole.node_count() + 1, 0);
  // Only the corners are used, taken from the front of the element's node list, so elements of
  // first and second order give the same graph.
  auto corners = [&](std::size_t e) {
    const host_common::ElementBlock &b = whole.blocks[elements[e].block];
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    return std::pair{&b.nodes[elements[e].index * n], static_cast<std::size_t>(b.type->corners)};
  };
  // Counts are stored one place further on, so that the running sum turns them into row starts:
  // two nodes touched by 2 and 3 elements give 0, 2, 5.
  for (std::size_t e = 0; e < total; ++e) {
    const auto [nodes, count] = corners(e);
    for (std::size_t k = 0; k < count; ++k) ++start[static_cast<std::size_t>(nodes[k]) + 1];
  }
  for (std::size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
  // `at` is the next free place in each row and moves as the rows fill; start stays as it is for
  // reading them.
  std::vector<std::size_t> at(start.begin(), start.end() - 1), touching(start.back());
  for (std::size_t e = 0; e < total; ++e) {
    const auto [nodes, count] = corners(e);
    for (std::size_t k = 0; k < count; ++k) touching[at[static_cast<std::size_t>(nodes[k])]++] = e;
  }
  at = {};
  // The adjacency matrix takes the arrays over.
  std::vector<PetscInt> rows{0}, columns;
  std::vector<std::size_t> shared;
  // The elements at all of e's corners are put in one list and sorted, so the length of a run of
  // equal entries is the number of corners shared with e. Two elements meeting in an edge share 2
  // and are not adjacent; a triangular face gives 3, a quadrilateral 4.
  for (std::size_t e = 0; e < total; ++e) {
    const auto [nodes, count] = corners(e);
    shared.clear();
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t n = static_cast<std::size_t>(nodes[k]);
      shared.insert(shared.end(), touching.begin() + static_cast<long>(start[n]),
                    touching.begin() + static_cast<long>(start[n + 1]));
    }
    std::sort(shared.begin(), shared.end());
    for (std::size_t i = 0; i < shared.size();) {
      std::size_t j = i;
      while (j < shared.size() && shared[j] == shared[i]) ++j;
      // e itself appears once per corner and is left out. The sorted list also leaves each row's
      // columns in ascending order.
      if (shared[i] != e && j - i >= 3) columns.push_back(static_cast<PetscInt>(shared[i]));
      i = j;
    }
    rows.push_back(static_cast<PetscInt>(columns.size()));
  }
  touching = {};
  start = {};
  PetscInt *ia = nullptr, *ja = nullptr;
  // PetscMalloc1 is needed here, not a vector's storage: the matrix takes ownership of ia and ja
  // and frees them in MatDestroy.
  check_petsc(PetscMalloc1(rows.size(), &ia), "PetscMalloc1");
  check_petsc(PetscMalloc1(std::max<std::size_t>(columns.size(), 1), &ja), "PetscMalloc1");
  std::copy(rows.begin(), rows.end(), ia);
  std::copy(columns.begin(), columns.end(), ja);
  rows = {};
  columns = {};
  Mat adjacency;
  // On PETSC_COMM_SELF, because only the calling process has the mesh; on the common communicator
  // the other ranks would have to join in.
  check_petsc(MatCreateMPIAdj(PETSC_COMM_SELF, static_cast<PetscInt>(total), static_cast<PetscInt>(total),
                              ia, ja, nullptr, &adjacency),
              "MatCreateMPIAdj");
  MatPartitioning partitioning;
  check_petsc(MatPartitioningCreate(PETSC_COMM_SELF, &partitioning), "MatPartitioningCreate");
  check_petsc(MatPartitioningSetAdjacency(partitioning, adjacency), "MatPartitioningSetAdjacency");
  check_petsc(MatPartitioningSetNParts(partitioning, parts), "MatPartitioningSetNParts");
  check_petsc(MatPartitioningSetType(partitioning, MATPARTITIONINGPTSCOTCH), "MatPartitioningSetType");
  // Called after the type is set, so PETSc's run-time options can still change the choice.
  check_petsc(MatPartitioningSetFromOptions(partitioning), "MatPartitioningSetFromOptions");
  IS part;
  check_petsc(MatPartitioningApply(partitioning, &part), "MatPartitioningApply");
  const PetscInt *rank = nullptr;
  check_petsc(ISGetIndices(part, &rank), "ISGetIndices");
  std::copy(rank, rank + total, out.begin());
  ISRestoreIndices(part, &rank);
  ISDestroy(&part);
  MatPartitioningDestroy(&partitioning);
  MatDestroy(&adjacency);
#else
  (void)whole;
  // Integer division gives contiguous ranges whose sizes differ by at most one: 10 elements in 4
  // parts fall into 3, 2, 3, 2.
  for (std::size_t e = 0; e < total; ++e)
    out[e] = static_cast<int>(e * static_cast<std::size_t>(parts) / total);
#endif
  return out;
}

// Each node's rank (-1 for a node of no element): a node inside a part
// belongs to it; a node on the parts' interfaces, taken in turn, to the
// one of its parts that owns the fewest nodes so far, so that the ranks'
// rows are as even as their elements.
std::vector<int> node_owners(const Mesh &whole, const std::vector<Element> &elements,
                             const std::vector<int> &part, int parts) {
  const std::size_t nodes = whole.node_count();
  // The parts of the elements touching each node, as compressed rows.
  std::vector<std::size_t> start(nodes + 1, 0);
  // Here all nodes of an element count, not just its corners as in element_parts, since the nodes
  // between corners need an owner too.
  for (const Element &e : elements) {
    const host_common::ElementBlock &b = whole.blocks[e.block];
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    for (std::size_t k = 0; k < n; ++k) ++start[static_cast<std::size_t>(b.nodes[e.index * n + k]) + 1];
  }
  for (std::size_t n = 1; n <= nodes; ++n) start[n] += start[n - 1];
  std::vector<std::size_t> at(start.begin(), start.end() - 1);
  std::vector<int> touching(start.back());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const host_common::ElementBlock &b = whole.blocks[elements[i].block];
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    for (std::size_t k = 0; k < n; ++k)
      touching[at[static_cast<std::size_t>(b.nodes[elements[i].index * n + k])]++] = part[i];
  }
  std::vector<int> owner(nodes, -1);
  std::vector<std::size_t> owned(static_cast<std::size_t>(parts), 0);
  std::vector<std::size_t> interface;
  for (std::size_t n = 0; n < nodes; ++n) {
    // An empty row is a node of no element; it keeps -1 and so gets no PETSc number.
    if (start[n] == start[n + 1]) continue;
    const auto first = touching.begin() + static_cast<long>(start[n]),
               last = touching.begin() + static_cast<long>(start[n + 1]);
    // Nodes inside a part leave no choice, so all of them are counted before the first interface
    // node is given away; the balancing below starts from those counts.
    if (std::all_of(first, last, [&](int q) { return q == *first; })) {
      owner[n] = *first;
      ++owned[static_cast<std::size_t>(*first)];
    } else {
      interface.push_back(n);
    }
  }
  // If parts 0 and 1 own 10 and 8 nodes, the next two nodes they share go to part 1; at 10 each
  // the tie goes to the lower number, part 0. The choice depends only on the input, not on the
  // order of the elements around a node.
  for (std::size_t n : interface) {
    int best = -1;
    for (std::size_t k = start[n]; k < start[n + 1]; ++k) {
      const int q = touching[k];
      if (best < 0 || owned[static_cast<std::size_t>(q)] < owned[static_cast<std::size_t>(best)] ||
          (owned[static_cast<std::size_t>(q)] == owned[static_cast<std::size_t>(best)] && q < best))
        best = q;
    }
    owner[n] = best;
    ++owned[static_cast<std::size_t>(best)];
  }
  return owner;
}

// One rank's part as the first rank packs it: the elements' nodes (local
// numbers, owned nodes first), the number of elements per block; the
// owned count and every node's PETSc number; coordinates and values.
struct Packed {
  std::vector<int> ints;             // per block its count, then the blocks' nodes
  std::vector<long long> numbers;    // owned, then per node its number
  std::vector<double> reals;         // per node x, y, z and its values
};

// Owned nodes are taken in the whole mesh's order, the order in which send_parts numbers them, so
// local node n < owned has the rank's first number plus n. Ghosts follow as the part's elements
// first name them.
Packed pack(const Mesh &whole, const std::vector<Element> &elements, const std::vector<int> &part,
            const std::vector<int> &owner, const std::vector<long long> &number, int rank,
            const std::vector<double> &values, std::size_t width) {
  const std::size_t nodes = whole.node_count();
  Packed out;
  std::vector<int> local(nodes, -1);
  std::vector<std::size_t> held;  // whole's node of each local one
  for (std::size_t n = 0; n < nodes; ++n)
    if (owner[n] == rank) {
      local[n] = static_cast<int>(held.size());
      held.push_back(n);
    }
  const std::size_t owned = held.size();
  std::vector<std::vector<int>> blocks(whole.blocks.size());
  for (std::size_t e = 0; e < elements.size(); ++e) {
    if (part[e] != rank) continue;
    const host_common::ElementBlock &b = whole.blocks[elements[e].block];
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t node = static_cast<std::size_t>(b.nodes[elements[e].index * n + k]);
      // A node without a local number here belongs to another rank: it becomes a ghost at its
      // first use, and later elements find the number already set.
      if (local[node] < 0) {
        local[node] = static_cast<int>(held.size());
        held.push_back(node);
      }
      blocks[elements[e].block].push_back(local[node]);
    }
  }
  // A block with no element in this part still writes its count 0, because unpack expects one
  // count per solid type.
  for (std::size_t b = 0; b < blocks.size(); ++b)
    out.ints.push_back(static_cast<int>(blocks[b].size() / static_cast<std::size_t>(whole.blocks[b].type->nodes)));
  for (const std::vector<int> &b : blocks) out.ints.insert(out.ints.end(), b.begin(), b.end());
  out.numbers.push_back(static_cast<long long>(owned));
  out.reals.reserve((3 + width) * held.size());
  // The numbers and the reals are written in the order of the local numbers, so the receiver needs
  // no further index.
  for (std::size_t node : held) {
    out.numbers.push_back(number[node]);
    out.reals.insert(out.reals.end(), &whole.coords[3 * node], &whole.coords[3 * node] + 3);
    out.reals.insert(out.reals.end(), values.begin() + static_cast<long>(width * node),
                     values.begin() + static_cast<long>(width * (node + 1)));
  }
  return out;
}

// `type` must be the MPI type of T, as nothing checks the two against each other.
template <typename T>
void send_vector(const std::vector<T> &v, MPI_Datatype type, int to, int tag) {
  MPI_Send(v.data(), static_cast<int>(v.size()), type, to, tag, PETSC_COMM_WORLD);
}

// The length is not sent separately: the probe waits for the first rank's message with this tag
// and reads its size, so the vector can be made before receiving.
template <typename T>
std::vector<T> receive_vector(MPI_Datatype type, int tag) {
  MPI_Status status;
  MPI_Probe(0, tag, PETSC_COMM_WORLD, &status);
  int count = 0;
  MPI_Get_count(&status, type, &count);
  std::vector<T> v(static_cast<std::size_t>(count));
  MPI_Recv(v.data(), count, type, 0, tag, PETSC_COMM_WORLD, MPI_STATUS_IGNORE);
  return v;
}

// Reads what pack wrote, so the two must change together. With types of 4 and 8 nodes and counts 2
// and 1, ints holds 2 counts, then 8 and 8 node numbers; the second block starts at 2 + 8 = 10.
ReceivedPart unpack(Packed in, const std::vector<const ElementType *> &types, std::size_t width) {
  ReceivedPart out;
  std::size_t at = types.size();
  for (std::size_t b = 0; b < types.size(); ++b) {
    host_common::ElementBlock block;
    block.type = types[b];
    const std::size_t count = static_cast<std::size_t>(in.ints[b]) * static_cast<std::size_t>(types[b]->nodes);
    block.nodes.assign(in.ints.begin() + static_cast<long>(at), in.ints.begin() + static_cast<long>(at + count));
    at += count;
    out.mesh.blocks.push_back(std::move(block));
  }
  out.owned = static_cast<std::size_t>(in.numbers.front());
  out.global.assign(in.numbers.begin() + 1, in.numbers.end());
  const std::size_t nodes = out.global.size();
  out.mesh.coords.resize(3 * nodes);
  out.values.resize(width * nodes);
  for (std::size_t n = 0; n < nodes; ++n) {
    // Each node takes 3 + width reals: with width 2, node n starts at 5n, its values three places
    // after its x.
    const double *r = &in.reals[(3 + width) * n];
    std::copy(r, r + 3, &out.mesh.coords[3 * n]);
    std::copy(r + 3, r + 3 + width, out.values.begin() + static_cast<long>(width * n));
  }
  return out;
}

}  // namespace

// Collective, since add_totals sums over the ranks. The numbers are copied, so `received` stays
// usable.
Partition received_partition(const ReceivedPart &received) {
  Partition part = collective_partition();
  part.owned = received.owned;
  part.global = received.global;
  add_totals(part, received.mesh);
  return part;
}

// Collective; the mesh, values and width of the first rank count. There `whole` and `values` are
// emptied, and the two optional results, when asked for, are filled on that rank only, indexed by
// the whole mesh's nodes.
ReceivedPart send_parts(Mesh &whole, std::vector<double> &values, std::size_t width,
                        std::vector<int> *owner_of, std::vector<long long> *number_of) {
  const Ranks r;
  // The solid blocks' types, on every rank.
  std::vector<int> type_index;
  // Types are sent as positions in the library's table, because a pointer means nothing in another
  // process.
  if (r.rank == 0)
    for (const host_common::ElementBlock &b : whole.blocks)
      if (b.type->dim == 3)
        type_index.push_back(static_cast<int>(b.type - host_common::element_types().data()));
  int blocks = static_cast<int>(type_index.size());
  MPI_Bcast(&blocks, 1, MPI_INT, 0, PETSC_COMM_WORLD);
  type_index.resize(static_cast<std::size_t>(blocks));
  MPI_Bcast(type_index.data(), blocks, MPI_INT, 0, PETSC_COMM_WORLD);
  std::vector<const ElementType *> types;
  for (int t : type_index) types.push_back(&host_common::element_types()[static_cast<std::size_t>(t)]);
  // The other ranks take the first rank's width, which unpack needs to split the reals.
  unsigned long w = width;
  MPI_Bcast(&w, 1, MPI_UNSIGNED_LONG, 0, PETSC_COMM_WORLD);
  width = w;

  // One tag for each of the three messages a rank receives, so that each is matched to its own
  // vector.
  enum { kInts = 301, kNumbers, kReals };
  if (r.rank != 0) {
    Packed in;
    in.ints = receive_vector<int>(MPI_INT, kInts);
    in.numbers = receive_vector<long long>(MPI_LONG_LONG, kNumbers);
    in.reals = receive_vector<double>(MPI_DOUBLE, kReals);
    return unpack(std::move(in), types, width);
  }
  std::vector<host_common::ElementBlock> solids;
  // Blocks of lower dimension are dropped, so that block b of the mesh matches types[b] on every
  // rank.
  for (host_common::ElementBlock &b : whole.blocks)
    if (b.type->dim == 3) solids.push_back(std::move(b));
  whole.blocks = std::move(solids);
  std::vector<Element> elements;
  for (std::size_t b = 0; b < whole.blocks.size(); ++b)
    for (std::size_t e = 0; e < whole.blocks[b].size(); ++e) elements.push_back({b, e});
  const std::vector<int> part = element_parts(whole, elements, r.size);
  const std::size_t nodes = whole.node_count();
  const std::vector<int> owner = node_owners(whole, elements, part, r.size);
  // PETSc's numbers run through the ranks' nodes in turn; nodes of no
  // element get none.
  std::vector<long long> count(static_cast<std::size_t>(r.size) + 1, 0), number(nodes, -1);
  for (int o : owner)
    if (o >= 0) ++count[static_cast<std::size_t>(o) + 1];
  // After the sum, count[r] is rank r's first number: 3 and 2 owned nodes give 0, 3, 5. The loop
  // below uses it up as the next free number, so it no longer holds the starts afterwards.
  for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
  for (std::size_t n = 0; n < nodes; ++n)
    if (owner[n] >= 0) number[n] = count[static_cast<std::size_t>(owner[n])]++;
  // Missing values become 0, since pack reads width entries for every node it holds.
  if (values.size() < width * nodes) values.resize(width * nodes, 0.0);
  // One part packed at a time: the first rank holds the whole and one part.
  for (int to = 1; to < r.size; ++to) {
    const Packed out = pack(whole, elements, part, owner, number, to, values, width);
    send_vector(out.ints, MPI_INT, to, kInts);
    send_vector(out.numbers, MPI_LONG_LONG, to, kNumbers);
    send_vector(out.reals, MPI_DOUBLE, to, kReals);
  }
  // The first rank's own part is packed before the whole mesh is released, and unpacked only
  // after, which keeps the peak of memory down.
  Packed mine = pack(whole, elements, part, owner, number, 0, values, width);
  whole = Mesh{};
  values = {};
  if (owner_of) *owner_of = owner;
  if (number_of) *number_of = std::move(number);
  return unpack(std::move(mine), types, width);
}

// Collective, though `read` runs on the first rank alone; the others enter send_parts with an
// empty mesh and receive their part.
Problem distributed_mesh(const std::function<Mesh()> &read, const Cylinder &cylinder,
                         const Material &material, double tolerance) {
  const Ranks r;
  Mesh whole;
  unsigned long unused = 0;
  on_first_rank(
      [&] {
        whole = read();
        unused = check_inside(whole, cylinder, tolerance);
        std::vector<host_common::ElementBlock> solids;
        for (host_common::ElementBlock &b : whole.blocks)
          if (b.type->dim == 3) solids.push_back(std::move(b));
        whole.blocks = std::move(solids);
        // Checked after the filter, so only solid elements are looked at, and while the mesh is
        // still whole.
        refuse_inverted_elements(whole);
      },
      r.rank);
  // The count is known on the first rank only, but each rank records it in its own problem.
  MPI_Bcast(&unused, 1, MPI_UNSIGNED_LONG, 0, PETSC_COMM_WORLD);
  // A width of 0 sends coordinates alone, 3 reals per node.
  std::vector<double> none;
  ReceivedPart part = send_parts(whole, none, 0);
  return part_problem(std::move(part.mesh), part.owned, std::move(part.global), unused, cylinder,
                      material, tolerance);
}

}  // namespace elasticity
