#include "mesh_partition.hpp"

#include <petscmat.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "generators.hpp"
#include "sparse_cholesky.hpp"

namespace elasticity {
namespace {

struct Ranks {
  int rank = 0, size = 1;
  Ranks() {
    MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
    MPI_Comm_size(PETSC_COMM_WORLD, &size);
  }
};

// The collective sums and gathers the study's reductions go through.
Partition collective_partition() {
  Partition p;
  p.sum_over_ranks = [](double *values, std::size_t n) {
    MPI_Allreduce(MPI_IN_PLACE, values, static_cast<int>(n), MPI_DOUBLE, MPI_SUM, PETSC_COMM_WORLD);
  };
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
  return p;
}

// Renumbers the mesh's nodes to new_index (a permutation).
void renumber(Mesh &mesh, const std::vector<std::size_t> &new_index) {
  std::vector<double> coords(mesh.coords.size());
  for (std::size_t n = 0; n < new_index.size(); ++n)
    for (std::size_t c = 0; c < 3; ++c) coords[3 * new_index[n] + c] = mesh.coords[3 * n + c];
  mesh.coords = std::move(coords);
  for (host_common::ElementBlock &b : mesh.blocks)
    for (int &node : b.nodes) node = static_cast<int>(new_index[static_cast<std::size_t>(node)]);
}

long long exclusive_sum(long long mine) {
  long long before = 0;
  MPI_Exscan(&mine, &before, 1, MPI_LONG_LONG, MPI_SUM, PETSC_COMM_WORLD);
  const Ranks r;
  return r.rank == 0 ? 0 : before;
}

Problem finish(Mesh mesh, Partition part, const Cylinder &cylinder, const Material &material,
               double tolerance) {
  double sizes[2] = {0.0, static_cast<double>(part.owned)};
  for (const host_common::ElementBlock &b : mesh.blocks)
    if (b.type->dim == 3) sizes[0] += static_cast<double>(b.size());
  part.sum_over_ranks(sizes, 2);
  part.elements = static_cast<std::size_t>(sizes[0]);
  part.nodes = static_cast<std::size_t>(sizes[1]);
  return make_problem(std::move(mesh), cylinder, material, tolerance, std::move(part));
}

// An empty part of `whole`, named and described as the whole.
Mesh empty_part(const Mesh &whole) {
  Mesh mesh;
  mesh.name = whole.name;
  mesh.geometry = whole.geometry;
  mesh.description = whole.description;
  mesh.exact = whole.exact;
  return mesh;
}

// The part's number of a node of the whole (`local`, -1 for none yet):
// a node the part does not hold yet takes the next, and `global` keeps
// the whole's number of each.
int local_number(std::size_t node, std::vector<int> &local, std::vector<long long> &global) {
  if (local[node] < 0) {
    local[node] = static_cast<int>(global.size());
    global.push_back(static_cast<long long>(node));
  }
  return local[node];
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
  const std::size_t cells = host_common::sector_cell_count(level),
                    slab = host_common::sector_slab_cells(level);
  const host_common::SectorPart two = host_common::sector_part(type, level, 0, 2 * slab);
  const double second = static_cast<double>(
      std::count_if(two.first_cell.begin(), two.first_cell.end(), [&](std::size_t c) { return c >= slab; }));
  const double face = static_cast<double>(two.first_cell.size()) - 2.0 * second;
  const double extra = face / second * static_cast<double>(slab);  // in cells
  const double share = (static_cast<double>(cells) + extra) / ranks;
  std::vector<std::size_t> first(static_cast<std::size_t>(ranks) + 1, 0);
  for (std::size_t k = 1; k < first.size(); ++k)
    first[k] = std::min(cells, static_cast<std::size_t>(std::max(0.0, std::round(static_cast<double>(k) * share - extra))));
  first.back() = cells;
  return first;
}

}  // namespace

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
  for (std::size_t n = 0; n < nodes; ++n)
    if (sp.first_cell[n] >= first[me]) new_index[n] = owned++;  // lower cells belong to lower ranks
  std::size_t ghost = owned;
  std::vector<long long> key(nodes);
  std::vector<int> owner(nodes, r.rank);
  for (std::size_t n = 0; n < nodes; ++n) {
    if (sp.first_cell[n] < first[me]) {
      new_index[n] = ghost++;
      owner[new_index[n]] = static_cast<int>(
          std::upper_bound(first.begin(), first.end(), sp.first_cell[n]) - first.begin() - 1);
    }
    key[new_index[n]] = sp.key[n];
  }
  renumber(sp.mesh, new_index);
  Mesh mesh = std::move(sp.mesh);
  sp = {};

  // PETSc's numbers: own nodes contiguous after the lower ranks'; each
  // ghost's asked of its owner by key.
  const long long offset = exclusive_sum(static_cast<long long>(owned));
  std::vector<long long> number(nodes, -1);
  for (std::size_t n = 0; n < owned; ++n) number[n] = offset + static_cast<long long>(n);
  std::vector<std::size_t> by_key(owned);
  std::iota(by_key.begin(), by_key.end(), std::size_t{0});
  std::sort(by_key.begin(), by_key.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  const std::size_t size = static_cast<std::size_t>(r.size);
  std::vector<std::size_t> asking(nodes - owned);  // ghosts in order of their owners
  std::iota(asking.begin(), asking.end(), owned);
  std::stable_sort(asking.begin(), asking.end(), [&](std::size_t a, std::size_t b) { return owner[a] < owner[b]; });
  std::vector<int> send_count(size, 0), recv_count(size), send_start(size, 0), recv_start(size, 0);
  std::vector<long long> question;
  for (std::size_t n : asking) {
    ++send_count[static_cast<std::size_t>(owner[n])];
    question.push_back(key[n]);
  }
  MPI_Alltoall(send_count.data(), 1, MPI_INT, recv_count.data(), 1, MPI_INT, PETSC_COMM_WORLD);
  for (std::size_t k = 1; k < size; ++k) {
    send_start[k] = send_start[k - 1] + send_count[k - 1];
    recv_start[k] = recv_start[k - 1] + recv_count[k - 1];
  }
  std::vector<long long> asked(static_cast<std::size_t>(recv_start.back() + recv_count.back()));
  MPI_Alltoallv(question.data(), send_count.data(), send_start.data(), MPI_LONG_LONG, asked.data(),
                recv_count.data(), recv_start.data(), MPI_LONG_LONG, PETSC_COMM_WORLD);
  for (long long &k : asked) {
    const auto it = std::lower_bound(by_key.begin(), by_key.end(), k,
                                     [&](std::size_t a, long long v) { return key[a] < v; });
    k = it != by_key.end() && key[*it] == k ? number[*it] : -1;
  }
  MPI_Alltoallv(asked.data(), recv_count.data(), recv_start.data(), MPI_LONG_LONG, question.data(),
                send_count.data(), send_start.data(), MPI_LONG_LONG, PETSC_COMM_WORLD);
  for (std::size_t k = 0; k < asking.size(); ++k) number[asking[k]] = question[k];
  // A node its owner does not hold would be a fault of the cell ranges;
  // every rank learns of it.
  double missing = static_cast<double>(std::count(number.begin(), number.end(), -1LL));
  MPI_Allreduce(MPI_IN_PLACE, &missing, 1, MPI_DOUBLE, MPI_SUM, PETSC_COMM_WORLD);
  if (missing > 0) throw host_common::SolverError("a ghost node of the sector has no owner");

  Partition part = collective_partition();
  part.owned = owned;
  part.global = std::move(number);
  return finish(std::move(mesh), std::move(part), cylinder, material, 1e-9);
}

#if PETSC_HAVE_PTSCOTCH
namespace {

// The element of every block in turn, numbered across the blocks.
struct Element {
  std::size_t block, index;
};

// Each element's rank: PT-Scotch through PETSc's MatPartitioning on the
// elements' graph (two elements adjacent when they share a face: three
// corners or more), every rank giving the rows of its range of elements.
std::vector<int> element_ranks(const Mesh &whole, const std::vector<Element> &elements) {
  const Ranks r;
  const std::size_t total = elements.size(), size = static_cast<std::size_t>(r.size),
                    me = static_cast<std::size_t>(r.rank);
  // Elements per node (their corners), as compressed rows.
  std::vector<std::size_t> start(whole.node_count() + 1, 0);
  auto corners = [&](std::size_t e) {
    const host_common::ElementBlock &b = whole.blocks[elements[e].block];
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    return std::pair{&b.nodes[elements[e].index * n], static_cast<std::size_t>(b.type->corners)};
  };
  for (std::size_t e = 0; e < total; ++e) {
    const auto [nodes, count] = corners(e);
    for (std::size_t k = 0; k < count; ++k) ++start[static_cast<std::size_t>(nodes[k]) + 1];
  }
  for (std::size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
  std::vector<std::size_t> at(start.begin(), start.end() - 1), touching(start.back());
  for (std::size_t e = 0; e < total; ++e) {
    const auto [nodes, count] = corners(e);
    for (std::size_t k = 0; k < count; ++k) touching[at[static_cast<std::size_t>(nodes[k])]++] = e;
  }
  const std::size_t lo = total * me / size, hi = total * (me + 1) / size;
  PetscInt *ia = nullptr, *ja = nullptr;
  std::vector<PetscInt> rows{0}, columns;
  std::vector<std::size_t> shared;
  for (std::size_t e = lo; e < hi; ++e) {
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
      if (shared[i] != e && j - i >= 3) columns.push_back(static_cast<PetscInt>(shared[i]));
      i = j;
    }
    rows.push_back(static_cast<PetscInt>(columns.size()));
  }
  auto check = [](PetscErrorCode code, const char *what) {
    if (code != 0) throw host_common::SolverError(std::string("PETSc failed in ") + what);
  };
  // The adjacency matrix takes the arrays over.
  check(PetscMalloc1(rows.size(), &ia), "PetscMalloc1");
  check(PetscMalloc1(std::max<std::size_t>(columns.size(), 1), &ja), "PetscMalloc1");
  std::copy(rows.begin(), rows.end(), ia);
  std::copy(columns.begin(), columns.end(), ja);
  Mat adjacency;
  check(MatCreateMPIAdj(PETSC_COMM_WORLD, static_cast<PetscInt>(hi - lo), static_cast<PetscInt>(total), ia,
                        ja, nullptr, &adjacency),
        "MatCreateMPIAdj");
  MatPartitioning partitioning;
  check(MatPartitioningCreate(PETSC_COMM_WORLD, &partitioning), "MatPartitioningCreate");
  check(MatPartitioningSetAdjacency(partitioning, adjacency), "MatPartitioningSetAdjacency");
  check(MatPartitioningSetType(partitioning, MATPARTITIONINGPTSCOTCH), "MatPartitioningSetType");
  check(MatPartitioningSetFromOptions(partitioning), "MatPartitioningSetFromOptions");
  IS mine, all;
  check(MatPartitioningApply(partitioning, &mine), "MatPartitioningApply");
  check(ISAllGather(mine, &all), "ISAllGather");
  const PetscInt *rank = nullptr;
  check(ISGetIndices(all, &rank), "ISGetIndices");
  std::vector<int> out(rank, rank + total);
  ISRestoreIndices(all, &rank);
  ISDestroy(&all);
  ISDestroy(&mine);
  MatPartitioningDestroy(&partitioning);
  MatDestroy(&adjacency);
  return out;
}

}  // namespace

Problem distributed_mesh(Mesh whole, const Cylinder &cylinder, const Material &material,
                         double tolerance) {
  const std::size_t unused = check_inside(whole, cylinder, tolerance);
  const Ranks r;
  std::vector<Element> elements;
  for (std::size_t b = 0; b < whole.blocks.size(); ++b)
    if (whole.blocks[b].type->dim == 3)
      for (std::size_t e = 0; e < whole.blocks[b].size(); ++e) elements.push_back({b, e});
  const std::vector<int> rank = element_ranks(whole, elements);
  // A node belongs to the rank of its first element; the whole mesh's
  // numbers run through the ranks' nodes in turn (every rank holds the
  // whole mesh here and finds the same numbers).
  const std::size_t nodes = whole.node_count();
  std::vector<int> owner(nodes, -1);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const host_common::ElementBlock &b = whole.blocks[elements[e].block];
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    for (std::size_t k = 0; k < n; ++k) {
      int &o = owner[static_cast<std::size_t>(b.nodes[elements[e].index * n + k])];
      if (o < 0) o = rank[e];
    }
  }
  std::vector<long long> count(static_cast<std::size_t>(r.size) + 1, 0), number(nodes, -1);
  for (int o : owner)
    if (o >= 0) ++count[static_cast<std::size_t>(o) + 1];
  for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
  for (std::size_t n = 0; n < nodes; ++n)
    if (owner[n] >= 0) number[n] = count[static_cast<std::size_t>(owner[n])]++;
  // This rank's part: its own nodes first (in their numbers' order), then
  // the ghosts its elements touch.
  Mesh mesh = empty_part(whole);
  std::vector<int> local(nodes, -1);
  std::vector<long long> global;
  for (std::size_t n = 0; n < nodes; ++n)
    if (owner[n] == r.rank) {
      local[n] = static_cast<int>(global.size());
      global.push_back(static_cast<long long>(n));
    }
  const std::size_t owned = global.size();
  std::vector<host_common::ElementBlock> blocks(whole.blocks.size());
  for (std::size_t e = 0; e < elements.size(); ++e) {
    if (rank[e] != r.rank) continue;
    const host_common::ElementBlock &b = whole.blocks[elements[e].block];
    host_common::ElementBlock &mine = blocks[elements[e].block];
    mine.type = b.type;
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    if (!b.tags.empty()) mine.tags.push_back(b.tags[elements[e].index]);
    for (std::size_t k = 0; k < n; ++k)
      mine.nodes.push_back(
          local_number(static_cast<std::size_t>(b.nodes[elements[e].index * n + k]), local, global));
  }
  for (std::size_t b = 0; b < blocks.size(); ++b)
    if (whole.blocks[b].type->dim == 3) {
      blocks[b].type = whole.blocks[b].type;
      mesh.blocks.push_back(std::move(blocks[b]));
    }
  mesh.coords.resize(3 * global.size());
  for (std::size_t n = 0; n < global.size(); ++n) {
    const std::size_t node = static_cast<std::size_t>(global[n]);
    for (std::size_t c = 0; c < 3; ++c) mesh.coords[3 * n + c] = whole.coords[3 * node + c];
    global[n] = number[node];
  }
  whole = Mesh{};
  return part_problem(std::move(mesh), owned, std::move(global), unused, cylinder, material, tolerance);
}
#else
Problem distributed_mesh(Mesh whole, const Cylinder &cylinder, const Material &material,
                         double tolerance) {
  const std::size_t unused = check_inside(whole, cylinder, tolerance);
  const Ranks r;
  const std::size_t nodes = whole.node_count(), size = static_cast<std::size_t>(r.size),
                    me = static_cast<std::size_t>(r.rank);
  const std::size_t lo = nodes * me / size, hi = nodes * (me + 1) / size;
  Mesh mesh = empty_part(whole);
  // Local numbers: the owned range first, then ghosts in order of first use.
  std::vector<int> local(nodes, -1);
  std::vector<long long> global;
  for (std::size_t n = lo; n < hi; ++n) {
    local[n] = static_cast<int>(n - lo);
    global.push_back(static_cast<long long>(n));
  }
  for (const host_common::ElementBlock &b : whole.blocks) {
    if (b.type->dim != 3) continue;
    host_common::ElementBlock mine;
    mine.type = b.type;
    const std::size_t nnode = static_cast<std::size_t>(b.type->nodes);
    for (std::size_t e = 0; e < b.size(); ++e) {
      const std::size_t head = static_cast<std::size_t>(b.nodes[e * nnode]);
      if (head < lo || head >= hi) continue;
      if (!b.tags.empty()) mine.tags.push_back(b.tags[e]);
      for (std::size_t k = 0; k < nnode; ++k)
        mine.nodes.push_back(local_number(static_cast<std::size_t>(b.nodes[e * nnode + k]), local, global));
    }
    mesh.blocks.push_back(std::move(mine));
  }
  mesh.coords.resize(3 * global.size());
  for (std::size_t n = 0; n < global.size(); ++n)
    for (std::size_t c = 0; c < 3; ++c)
      mesh.coords[3 * n + c] = whole.coords[3 * static_cast<std::size_t>(global[n]) + c];
  whole = Mesh{};
  return part_problem(std::move(mesh), hi - lo, std::move(global), unused, cylinder, material, tolerance);
}
#endif

}  // namespace elasticity
