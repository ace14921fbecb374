/*
 * Turns a shell model into a linear system and solves it for the nodal displacements and
 * rotations. The pattern of coupled node pairs is built first, because element matrices can only
 * be added into blocks that already exist. The filled blocks and the load vector are then reduced
 * to the free equations, with prescribed values moved to the right-hand side. A sparse Cholesky
 * factor solves that system, a few refinement steps reuse the factor, and the result is spread
 * back over all unknowns. Only blocks with row node <= column node are held, so each step that
 * reads the matrix has to account for the mirrored half.
 */
#include "shell_system.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "block_arrays.hpp"
#include "element_runs.hpp"
#include "sparse_cholesky.hpp"

namespace shell {
namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Binary search in the column's sorted rows. The pair must be in the pattern with row <= column:
// for an absent row the result is merely the position where it would be inserted, with no sign
// that it is missing.
std::size_t NodeBlockMatrix::find(int row, int column) const {
  const auto first = rows.begin() + static_cast<std::ptrdiff_t>(start[static_cast<std::size_t>(column)]);
  const auto last = rows.begin() + static_cast<std::ptrdiff_t>(start[static_cast<std::size_t>(column) + 1]);
  return static_cast<std::size_t>(std::lower_bound(first, last, row) - rows.begin());
}

// Collects the rows of each column in a set, which drops the duplicates from elements sharing
// nodes and gives the sorted order that find relies on. An element with nodes 4 and 7 puts row 4
// in column 4 and rows 4 and 7 in column 7.
NodeBlockMatrix node_pattern(const Model &model) {
  const ElementBlock &block = model.block();
  const std::size_t nn = static_cast<std::size_t>(block.type->nodes);
  std::vector<std::set<int>> column(model.nodes());
  for (std::size_t e = 0; e < block.size(); ++e)
    for (std::size_t a = 0; a < nn; ++a)
      for (std::size_t b = 0; b < nn; ++b) {
        const int ra = block.nodes[e * nn + a], cb = block.nodes[e * nn + b];
        if (ra <= cb) column[static_cast<std::size_t>(cb)].insert(ra);
      }
  NodeBlockMatrix k;
  k.start.assign(model.nodes() + 1, 0);
  for (std::size_t c = 0; c < column.size(); ++c) {
    // A node of no element still gets its diagonal block, so that it shows
    // as an unsupported equation rather than a missing one.
    column[c].insert(static_cast<int>(c));
    k.start[c + 1] = k.start[c] + column[c].size();
    k.rows.insert(k.rows.end(), column[c].begin(), column[c].end());
  }
  k.blocks.assign(25 * k.rows.size(), 0.0);
  return k;
}

// Sums into the blocks already in k, so k must come from node_pattern of the same model, and a
// second call would count every element twice.
void add_elements(const Model &model, const TypeData &data, std::size_t block_size,
                  NodeBlockMatrix &k) {
  const ElementBlock &block = model.block();
  const int nn = block.type->nodes, m = kDofs * nn;
  const std::size_t mm = static_cast<std::size_t>(m * m);
  std::vector<double> ke;
  for_each_run(block.size(), block_size, [&](std::size_t first, std::size_t n,
                                             const std::size_t *elements) {
    block_stiffness(model, data, elements, n, ke);
    for (std::size_t e = 0; e < n; ++e) {
      const int *nodes = &block.nodes[(first + e) * static_cast<std::size_t>(nn)];
      for (int b = 0; b < nn; ++b)
        for (int a = 0; a < nn; ++a) {
          // The element matrix is full, so the skipped pair is covered when a and b swap roles.
          if (nodes[a] > nodes[b]) continue;
          double *dst = &k.blocks[25 * k.find(nodes[a], nodes[b])];
          // Two nodes of one element that are one node (a collapsed side)
          // add both off-diagonal blocks to the diagonal one.
          for (int j = 0; j < kDofs; ++j)
            for (int i = 0; i < kDofs; ++i) {
              // Element matrices lie one after another, each column by column. With 4 nodes m is
              // 20, so a = 1, i = 2, b = 2, j = 0 reads offset 7 + 10 * 20 = 207 within the
              // element's 400 values.
              dst[i + 5 * j] += ke[e * mm + static_cast<std::size_t>(kDofs * a + i) +
                                   static_cast<std::size_t>(kDofs * b + j) * static_cast<std::size_t>(m)];
            }
        }
    }
  });
}

std::vector<double> load_vector(const Model &model, const TypeData &data) {
  std::vector<double> f = model.force;
  f.resize(kDofs * model.nodes(), 0.0);
  const Vec3 &q = model.gravity;
  // Without a distributed load the point loads are the whole vector, and the integration is
  // skipped.
  if (q == Vec3{0, 0, 0}) return f;
  const ElementBlock &block = model.block();
  const int nn = block.type->nodes, ldder = 2;
  std::vector<double> coor, frame;
  for_each_run(block.size(), kBlockSize, [&](std::size_t first, std::size_t n,
                                             const std::size_t *elements) {
    const int nel = static_cast<int>(n);
    host_common::gather_block(model.mesh.coords, block, elements, n, coor);
    frame.resize(9 * n);
    for (const host_common::PointData &p : data.points) {
      ebimno(&nel, &ldder, &nn, coor.data(), p.dnat.data(), frame.data());
      for (std::size_t e = 0; e < n; ++e) {
        const double t1[3] = {frame[e], frame[e + n], frame[e + 2 * n]};
        const double t2[3] = {frame[e + 3 * n], frame[e + 4 * n], frame[e + 5 * n]};
        const double c[3] = {t1[1] * t2[2] - t1[2] * t2[1], t1[2] * t2[0] - t1[0] * t2[2],
                             t1[0] * t2[1] - t1[1] * t2[0]};
        // The length of the cross product of the two tangents is the surface area per unit of
        // reference area; times the weight it is the area this point stands for.
        const double da = p.weight * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int k = 0; k < nn; ++k) {
          const std::size_t node = static_cast<std::size_t>(
              block.nodes[(first + e) * static_cast<std::size_t>(nn) + static_cast<std::size_t>(k)]);
          // Only the first three unknowns of a node receive the distributed load; the other two
          // keep what the point loads gave them.
          for (int cc = 0; cc < 3; ++cc) f[kDofs * node + static_cast<std::size_t>(cc)] += p.shp[k] * da * q[cc];
        }
      }
    }
  });
  return f;
}

Solved solve(const Model &model, const TypeData &data, const std::string &solver) {
  if (model.fixed.empty()) throw BadInput{"the structure has no supports"};
  Solved out;
  const std::size_t ndof = kDofs * model.nodes();
  // Equation numbers of the free unknowns; prescribed values.
  std::vector<long> eq(ndof, 0);
  std::vector<double> prescribed(ndof, 0.0);
  for (const Fixed &fx : model.fixed) {
    // Marks the unknown as prescribed for the numbering below. If an unknown is listed twice, the
    // later value wins.
    eq[kDofs * static_cast<std::size_t>(fx.node) + static_cast<std::size_t>(fx.dof)] = -1;
    prescribed[kDofs * static_cast<std::size_t>(fx.node) + static_cast<std::size_t>(fx.dof)] = fx.value;
  }
  long n = 0;
  // Zero still means free here, and free unknowns are numbered in order: with only the second of
  // five fixed, eq becomes 0, -1, 1, 2, 3.
  for (long &e : eq) e = e == 0 ? n++ : -1;
  out.equations = static_cast<std::size_t>(n);

  auto t0 = std::chrono::steady_clock::now();
  NodeBlockMatrix k = node_pattern(model);
  add_elements(model, data, kBlockSize, k);
  out.assembly_seconds = seconds_since(t0);

  // The solve time therefore includes the load vector and the reduction to free equations, not
  // just the factorisation.
  t0 = std::chrono::steady_clock::now();
  std::vector<double> f = load_vector(model, data), rhs(static_cast<std::size_t>(n), 0.0);
  for (std::size_t i = 0; i < ndof; ++i)
    if (eq[i] >= 0) rhs[static_cast<std::size_t>(eq[i])] = f[i];
  host_common::CscUpper a;
  a.n = static_cast<int>(n);
  a.column_start.push_back(0);
  const std::size_t nodes = model.nodes();
  // Going through scalar columns in order, with sorted node rows inside, yields each free column's
  // entries contiguously and by ascending row.
  for (std::size_t b = 0; b < nodes; ++b)
    for (int j = 0; j < kDofs; ++j) {
      const long col = eq[kDofs * b + static_cast<std::size_t>(j)];
      for (std::size_t kk = k.start[b]; kk < k.start[b + 1]; ++kk) {
        const std::size_t arow = static_cast<std::size_t>(k.rows[kk]);
        for (int i = 0; i < kDofs; ++i) {
          const double v = k.blocks[25 * kk + static_cast<std::size_t>(i + 5 * j)];
          const long row = eq[kDofs * arow + static_cast<std::size_t>(i)];
          const double ucol = prescribed[kDofs * b + static_cast<std::size_t>(j)];
          const double urow = prescribed[kDofs * arow + static_cast<std::size_t>(i)];
          if (col >= 0 && row >= 0) {
            // Diagonal blocks are stored whole, so their lower half is dropped here to leave an
            // upper triangle.
            if (arow < b || i <= j) {
              a.row.push_back(row);
              a.value.push_back(v);
            }
          } else if (row >= 0) {
            // A prescribed column acts on the free row; the diagonal block
            // is stored whole, so this covers it alone.
            rhs[static_cast<std::size_t>(row)] -= v * ucol;
          } else if (col >= 0 && arow < b) {
            // The symmetric entry of a prescribed row acts on the free column.
            rhs[static_cast<std::size_t>(col)] -= v * urow;
          }
        }
      }
      if (col >= 0) a.column_start.push_back(static_cast<long>(a.row.size()));
    }
  std::unique_ptr<host_common::SparseCholesky> chol =
      host_common::make_cholesky(solver.empty() ? host_common::cholesky_names().front() : solver);
  if (!chol) throw host_common::SolverError("no such solver in this build: " + solver);
  chol->factor(a);
  // The residual of the factored system, from the upper triangle; thin
  // shells are ill-conditioned (the membrane stiffness over the bending
  // one grows as (R/h)^2), so a few steps of iterative refinement follow.
  auto residual = [&](const std::vector<double> &x, std::vector<double> &r) {
    r = rhs;
    for (long c = 0; c < a.n; ++c)
      for (long p = a.column_start[static_cast<std::size_t>(c)];
           p < a.column_start[static_cast<std::size_t>(c) + 1]; ++p) {
        const long row = a.row[static_cast<std::size_t>(p)];
        const double v = a.value[static_cast<std::size_t>(p)];
        r[static_cast<std::size_t>(row)] -= v * x[static_cast<std::size_t>(c)];
        // Each stored off-diagonal entry also stands for its mirror image; the diagonal must count
        // once.
        if (row != c) r[static_cast<std::size_t>(c)] -= v * x[static_cast<std::size_t>(row)];
      }
    double rn = 0.0, bn = 0.0;
    for (std::size_t i = 0; i < r.size(); ++i) {
      rn += r[i] * r[i];
      bn += rhs[i] * rhs[i];
    }
    // With a zero right-hand side the ratio is undefined, so the absolute norm is returned.
    return bn > 0.0 ? std::sqrt(rn / bn) : std::sqrt(rn);
  };
  std::vector<double> x = chol->solve(rhs), r;
  out.residual = residual(x, r);
  // The negated comparison keeps a NaN residual from passing as converged; the loop still ends
  // after three steps.
  for (int step = 0; step < 3 && !(out.residual <= 1e-12); ++step) {
    const std::vector<double> dx = chol->solve(r);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += dx[i];
    out.residual = residual(x, r);
  }
  out.solve_seconds = seconds_since(t0);

  out.u.assign(ndof, 0.0);
  for (std::size_t i = 0; i < ndof; ++i)
    out.u[i] = eq[i] >= 0 ? x[static_cast<std::size_t>(eq[i])] : prescribed[i];
  return out;
}

}  // namespace shell
