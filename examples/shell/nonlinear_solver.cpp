/*
 * Solves for the deformed shell by Newton iterations under a load applied in steps, halving the
 * increment whenever an attempt fails. Each attempt works on a copy of the last converged state:
 * it checks the lamina frames, assembles energy, forces and tangent, tests the residual, and only
 * then factors the reduced tangent and moves nodes and directors. A failed attempt throws Cut and
 * its copy is dropped; a converged one replaces state, frames and reached load factor together.
 * The stiffness pattern is built once and refilled in each iteration.
 */
#include "nonlinear_solver.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <cstdio>

#include "block_arrays.hpp"
#include "element_runs.hpp"
#include "nodal_axes.hpp"
#include "sparse_cholesky.hpp"

namespace shell {
namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A step attempt that failed; the step is cut.
struct Cut {
  // Becomes the reason in the NonlinearFailure message when no cuts are left.
  std::string why;
};

// The lamina frames of the model at its rule points, carried by ebitri
// from `from` (per element, 9 per point) onto the state's geometry.
// Throws Cut naming the first flagged element.
void carry_lamina_frames(const Model &model, const TypeData &data, const ShellState &state,
                         const std::vector<std::vector<double>> &from,
                         std::vector<std::vector<double>> &to) {
  // from and to must be different arrays, since to is cleared before from is read.
  // element_response does not use these frames; here they serve to detect a normal that is
  // undefined or has turned over.
  const ElementBlock &block = model.block();
  // Two natural derivatives, r and s, are stored per node in dnat.
  const int nn = block.type->nodes, ldder = 2;
  const std::size_t total = block.size(), np = data.points.size();
  to.assign(total, std::vector<double>(9 * np, 0.0));
  std::vector<double> coor, fref, frame;
  std::vector<int> iflag;
  for_each_run(total, kBlockSize, [&](std::size_t first, std::size_t n,
                                      const std::size_t *elements) {
    const int nel = static_cast<int>(n);
    host_common::gather_block(state.x, block, elements, n, coor);
    fref.assign(9 * n, 0.0);
    frame.assign(9 * n, 0.0);
    for (std::size_t p = 0; p < np; ++p) {
      // Cleared for each point so that a flag belongs to the point just computed.
      iflag.assign(n, 0);
      for (std::size_t e = 0; e < n; ++e)
        for (int c = 0; c < 9; ++c) fref[e + static_cast<std::size_t>(c) * n] = from[first + e][9 * p + static_cast<std::size_t>(c)];
      ebitri(&nel, &ldder, &nn, coor.data(), data.points[p].dnat.data(), iflag.data(), fref.data(),
             frame.data());
      for (std::size_t e = 0; e < n; ++e) {
        if (iflag[e]) {
          // Entries 6 to 8 are the normal. Left at zero they mean none could be formed; otherwise
          // the flag stands for a reversal.
          const bool zero = frame[e + 6 * n] == 0.0 && frame[e + 7 * n] == 0.0 && frame[e + 8 * n] == 0.0;
          throw Cut{element_name(block, first + e) +
                    (zero ? ": its normal is not reliably defined in the deformed geometry"
                          : ": its normal turned against the last converged one (reversal)")};
        }
        for (int c = 0; c < 9; ++c) to[first + e][9 * p + static_cast<std::size_t>(c)] = frame[e + static_cast<std::size_t>(c) * n];
      }
    }
  });
}

// The free equations and the reduced, factored tangent.
struct Equations {
  std::vector<long> eq;  // per dof: equation or -1
  long n = 0;
};

Equations equations(const Model &model) {
  Equations out;
  out.eq.assign(kDofs * model.nodes(), 0);
  // Supports are marked first and the numbers given out afterwards, so a dof listed twice in fixed
  // does no harm. With dofs 0 to 2 of the first node fixed, its entries become -1, -1, -1, 0, 1.
  for (const Fixed &f : model.fixed) out.eq[kDofs * static_cast<std::size_t>(f.node) + static_cast<std::size_t>(f.dof)] = -1;
  for (long &e : out.eq) e = e == 0 ? out.n++ : -1;
  return out;
}

// Copies the free rows and columns into compressed columns, upper triangle only. Equation numbers
// rise with the dofs, so keeping the blocks above the diagonal whole and i <= j within a diagonal
// block gives exactly row <= column.
host_common::CscUpper reduced(const Model &model, const NodeBlockMatrix &k, const Equations &eqs) {
  host_common::CscUpper a;
  a.n = static_cast<int>(eqs.n);
  a.column_start.push_back(0);
  for (std::size_t b = 0; b < model.nodes(); ++b)
    for (int j = 0; j < kDofs; ++j) {
      const long col = eqs.eq[kDofs * b + static_cast<std::size_t>(j)];
      if (col < 0) continue;
      for (std::size_t kk = k.start[b]; kk < k.start[b + 1]; ++kk) {
        const std::size_t arow = static_cast<std::size_t>(k.rows[kk]);
        for (int i = 0; i < kDofs; ++i) {
          const long row = eqs.eq[kDofs * arow + static_cast<std::size_t>(i)];
          if (row < 0 || !(arow < b || i <= j)) continue;
          a.row.push_back(row);
          a.value.push_back(k.blocks[25 * kk + static_cast<std::size_t>(i + 5 * j)]);
        }
      }
      // Written once per free column, so column_start ends with n + 1 entries.
      a.column_start.push_back(static_cast<long>(a.row.size()));
    }
  return a;
}

// Internal forces, tangent and strain energy of the state.
double assemble(const Model &model, const TypeData &data, const ReferenceData &ref,
                const ShellState &state, std::vector<double> &force, NodeBlockMatrix &k) {
  const ElementBlock &block = model.block();
  const int nn = block.type->nodes, m = kDofs * nn;
  force.assign(kDofs * model.nodes(), 0.0);
  // Only the values are cleared; the block pattern made by node_pattern stays and has to contain
  // every node pair of the elements.
  std::fill(k.blocks.begin(), k.blocks.end(), 0.0);
  double energy = 0.0;
  ElementResponse r;
  for (std::size_t e = 0; e < block.size(); ++e) {
    const ElementNodes2 el = element_nodes(model, state, e);
    element_response(data, model.material, el, ref.points[e], true, true, r);
    energy += r.energy;
    const int *nodes = &block.nodes[e * static_cast<std::size_t>(nn)];
    for (int a = 0; a < nn; ++a)
      for (int i = 0; i < kDofs; ++i)
        force[kDofs * static_cast<std::size_t>(nodes[a]) + static_cast<std::size_t>(i)] += r.force[static_cast<std::size_t>(kDofs * a + i)];
    for (int b = 0; b < nn; ++b)
      for (int a = 0; a < nn; ++a) {
        // The tangent is symmetric, so of each node pair only the block with the smaller node as
        // row is stored: for nodes 3 and 7 the block (3, 7) is added and (7, 3) skipped. Diagonal
        // blocks are stored in full.
        if (nodes[a] > nodes[b]) continue;
        double *dst = &k.blocks[25 * k.find(nodes[a], nodes[b])];
        for (int j = 0; j < kDofs; ++j)
          for (int i = 0; i < kDofs; ++i)
            dst[i + 5 * j] += r.tangent[static_cast<std::size_t>(kDofs * a + i) + static_cast<std::size_t>(kDofs * b + j) * static_cast<std::size_t>(m)];
      }
  }
  return energy;
}

// y = K q over all dofs, from the upper block triangle.
std::vector<double> multiply(const NodeBlockMatrix &k, const std::vector<double> &q) {
  std::vector<double> y(q.size(), 0.0);
  const std::size_t nodes = k.start.size() - 1;
  for (std::size_t b = 0; b < nodes; ++b)
    for (std::size_t kk = k.start[b]; kk < k.start[b + 1]; ++kk) {
      const std::size_t a = static_cast<std::size_t>(k.rows[kk]);
      const double *blk = &k.blocks[25 * kk];
      for (int j = 0; j < kDofs; ++j)
        for (int i = 0; i < kDofs; ++i) {
          const double v = blk[i + 5 * j];
          y[kDofs * a + static_cast<std::size_t>(i)] += v * q[kDofs * b + static_cast<std::size_t>(j)];
          // An off-diagonal block also acts as its transpose below the diagonal. A diagonal block
          // already holds both halves and would be counted twice.
          if (a != b) y[kDofs * b + static_cast<std::size_t>(j)] += v * q[kDofs * a + static_cast<std::size_t>(i)];
        }
    }
  return y;
}

// External generalised forces at a load factor on the state's axes: a
// moment fixed in space does the work m . theta on the rotation vector
// theta = alpha V1 + beta V2.
std::vector<double> external(const NonlinearProblem &p, const ShellState &s, double factor) {
  // Force entries depend only on the load factor, but moment entries follow the current axes, so
  // the vector has to be rebuilt after each turn of the directors. An empty force or moment array
  // means no such load. A moment component along the director has no rotation to work on and drops
  // out.
  std::vector<double> f(kDofs * p.model.nodes(), 0.0);
  for (std::size_t n = 0; n < p.model.nodes(); ++n) {
    if (!p.force.empty())
      for (int c = 0; c < 3; ++c) f[kDofs * n + static_cast<std::size_t>(c)] = factor * p.force[3 * n + static_cast<std::size_t>(c)];
    if (!p.moment.empty()) {
      const Vec3 &mv = p.moment[n];
      f[kDofs * n + 3] = factor * (mv[0] * s.v1[n][0] + mv[1] * s.v1[n][1] + mv[2] * s.v1[n][2]);
      f[kDofs * n + 4] = factor * (mv[0] * s.v2[n][0] + mv[1] * s.v2[n][1] + mv[2] * s.v2[n][2]);
    }
  }
  return f;
}

Vec3 tip_displacement(const NonlinearProblem &p, const ShellState &s) {
  Vec3 t{0, 0, 0};
  // The mean over the tip nodes; with no tip nodes the result is zero and no division takes place.
  for (int n : p.tip)
    for (int c = 0; c < 3; ++c)
      t[c] += s.u[3 * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] / static_cast<double>(p.tip.size());
  return t;
}

}  // namespace

// Reference data come from the model and current data from the given state, so a trial state can
// be evaluated without touching the converged one.
ElementNodes2 element_nodes(const Model &model, const ShellState &state, std::size_t e) {
  const ElementBlock &block = model.block();
  ElementNodes2 el;
  el.nn = block.type->nodes;
  for (int k = 0; k < el.nn; ++k) {
    const std::size_t n = static_cast<std::size_t>(block.nodes[e * static_cast<std::size_t>(el.nn) + static_cast<std::size_t>(k)]);
    for (int c = 0; c < 3; ++c) {
      el.X[k][c] = model.mesh.coords[3 * n + static_cast<std::size_t>(c)];
      el.V0[k][c] = model.director[n][c];
      el.u[k][c] = state.u[3 * n + static_cast<std::size_t>(c)];
      el.v[k][c] = state.director[n][c];
      el.v1[k][c] = state.v1[n][c];
      el.v2[k][c] = state.v2[n][c];
    }
  }
  return el;
}

// Turns the directors by the rotations in q and carries V1 and V2 along. Returns -1, or the
// zero-based index of the first flagged node; by then earlier nodes have already been overwritten,
// so the caller has to discard the state.
long turn_directors(ShellState &state, const std::vector<double> &q) {
  const std::size_t nodes = state.director.size();
  std::vector<Vec3> directors;
  std::vector<double> fref, frame;
  std::vector<int> iflag;
  for (std::size_t first = 0; first < nodes; first += kBlockSize) {
    const std::size_t n = std::min(kBlockSize, nodes - first);
    directors.resize(n);
    fref.assign(9 * n, 0.0);
    for (std::size_t e = 0; e < n; ++e) {
      const std::size_t node = first + e;
      Vec3 theta;
      // The rotations refer to the axes before the turn, so theta and the old frame are read here,
      // before the loop below replaces them.
      for (int c = 0; c < 3; ++c)
        theta[c] = q[kDofs * node + 3] * state.v1[node][c] + q[kDofs * node + 4] * state.v2[node][c];
      directors[e] = rotated(state.director[node], theta);
      for (int c = 0; c < 3; ++c) {
        fref[e + c * n] = state.v1[node][c];
        fref[e + c * n + 3 * n] = state.v2[node][c];
        fref[e + c * n + 6 * n] = state.director[node][c];
      }
    }
    // The frames carried as in the nodal axes of the reference.
    carry_onto_directors(directors, fref, frame, iflag);
    for (std::size_t e = 0; e < n; ++e) {
      if (iflag[e]) return static_cast<long>(first + e);
      const std::size_t node = first + e;
      for (int c = 0; c < 3; ++c) {
        state.v1[node][c] = frame[e + c * n];
        state.v2[node][c] = frame[e + c * n + 3 * n];
        state.director[node][c] = frame[e + c * n + 6 * n];
      }
    }
  }
  return -1;
}

NonlinearRun solve_nonlinear(const NonlinearProblem &problem, const TypeData &data,
                             const NewtonSettings &settings) {
  const Model &model = problem.model;
  // Checked before any work, because the load factor divides by steps and a structure without
  // supports could move freely as a rigid body.
  if (settings.steps <= 0) throw BadInput{"--steps must be at least 1"};
  if (model.fixed.empty()) throw BadInput{"the structure has no supports"};
  const ReferenceData ref = reference_data(model, data);
  NonlinearRun run;
  // The sum of the integration volumes is the element volume by the same rule that integrates the
  // energy.
  for (const auto &pts : ref.points)
    for (const ReferencePoint &p : pts) run.volume += p.dv;
  run.state = reference_state(model);
  const Equations eqs = equations(model);
  NodeBlockMatrix k = node_pattern(model);
  const std::string solver = settings.solver.empty() ? host_common::cholesky_names().front() : settings.solver;
  // frames belongs to the last converged state and is the reference of the reversal test; current
  // is rewritten in each iteration.
  std::vector<std::vector<double>> frames = ref.frames, current;
  std::vector<double> fint;

  double done = 0.0;
  for (int step = 1; step <= settings.steps; ++step) {
    const double target = static_cast<double>(step) / settings.steps;
    int cuts = 0;
    // Counts and increment start afresh with each step but are not restored within it. With 10
    // steps, done = 0.2 and target = 0.3, one cut tries 0.25; if that converges, the next piece
    // ends on 0.3.
    double increment = target - done;
    while (done < target) {
      // The last piece of a cut step ends on the step's factor exactly.
      const double factor = done + increment >= target - 1e-12 ? target : done + increment;
      // Changes go to this copy only, so a failed attempt needs no undoing.
      ShellState trial = run.state;
      StepRecord rec;
      rec.load_factor = factor;
      try {
        std::vector<double> prescribed;
        // Returns increments for all dofs, measured from the converged state; they are used at the
        // supports.
        if (problem.motion) prescribed = problem.motion(factor, trial);
        double first = 0.0;
        bool converged = false;
        // Left only by convergence or by an exception. The test comes before the solve, so on
        // success energy, forces and current all belong to the accepted trial state.
        for (int it = 0;; ++it) {
          carry_lamina_frames(model, data, trial, frames, current);
          auto t0 = std::chrono::steady_clock::now();
          rec.energy = assemble(model, data, ref, trial, fint, k);
          run.assembly_s += seconds_since(t0);
          const std::vector<double> fext = external(problem, trial, factor);
          std::vector<double> r(static_cast<std::size_t>(eqs.n));
          // The first iteration carries the prescribed increments: their
          // action on the free equations joins the residual.
          std::vector<double> kq;
          // Uses the tangent just assembled at the start of the attempt. Later iterations
          // prescribe nothing more, so the term disappears.
          if (it == 0 && !prescribed.empty()) kq = multiply(k, prescribed);
          double norm = 0.0;
          for (std::size_t i = 0; i < eqs.eq.size(); ++i)
            if (eqs.eq[i] >= 0) {
              const double v = fext[i] - fint[i] - (kq.empty() ? 0.0 : kq[i]);
              r[static_cast<std::size_t>(eqs.eq[i])] = v;
              norm += v * v;
            }
          norm = std::sqrt(norm);
          // This has to precede the scaling: with a norm that is not a number, first > 0 would be
          // false, rel would become 0 and the attempt would pass as converged.
          if (!std::isfinite(norm) || !std::isfinite(rec.energy)) throw Cut{"the residual is not finite"};
          if (it == 0) {
            double load = 0.0;
            for (std::size_t i = 0; i < eqs.eq.size(); ++i)
              if (eqs.eq[i] >= 0) load += fext[i] * fext[i];
            // The larger of starting residual and load is the scale, so a late step with a small
            // residual is not asked for needless accuracy: a residual of 0.5 under a load of 20
            // starts at 0.025. With both zero, rel is 0 and the state is accepted at once.
            first = std::max(norm, std::sqrt(load));
          }
          const double rel = first > 0.0 ? norm / first : 0.0;
          rec.residuals.push_back(rel);
          // Converged, or stalled at the rounding of the internal forces
          // (a tenth of the decrease or less, well below the start).
          const std::size_t nr = rec.residuals.size();
          // A residual of 4e-9 after 2e-8 has fallen only to a fifth and is accepted even if the
          // tolerance is smaller; 4e-9 after 2e-5 is still falling fast and goes on.
          const bool stalled = nr >= 2 && rel <= 1e-7 && rel > 0.1 * rec.residuals[nr - 2];
          if (rel <= settings.tolerance || stalled) {
            converged = true;
            // Equals the number of solves in this attempt, since the test at it = 0 precedes the
            // first one.
            rec.iterations = it;
            break;
          }
          if (it >= settings.max_iterations)
            throw Cut{"no convergence in " + std::to_string(settings.max_iterations) + " iterations"};
          // A residual may grow in the first iterations and still recover, so growth is not judged
          // before the fourth test.
          if (it >= 3 && rel > 1e3) throw Cut{"the Newton iterations diverge"};
          t0 = std::chrono::steady_clock::now();
          std::unique_ptr<host_common::SparseCholesky> chol = host_common::make_cholesky(solver);
          // Not a Cut: a smaller load increment cannot supply a missing solver, so this error
          // leaves the function.
          if (!chol) throw host_common::SolverError("no such solver in this build: " + solver);
          try {
            chol->factor(reduced(model, k, eqs));
          } catch (const host_common::SolverError &e) {
            // A smaller increment starts closer to equilibrium and may keep the tangent positive
            // definite, so this failure is worth a cut.
            throw Cut{std::string("the tangent is not positive definite (") + e.what() + ")"};
          }
          const std::vector<double> dx = chol->solve(r);
          run.solve_s += seconds_since(t0);
          // Counts the solves of abandoned attempts too, unlike rec.iterations.
          ++run.iterations;
          // Free dofs take the solution. Supports take their prescribed increment in the first
          // iteration and zero afterwards, so the motion is applied once per attempt.
          std::vector<double> q(eqs.eq.size(), 0.0);
          for (std::size_t i = 0; i < eqs.eq.size(); ++i)
            if (eqs.eq[i] >= 0)
              q[i] = dx[static_cast<std::size_t>(eqs.eq[i])];
            else if (it == 0 && !prescribed.empty())
              q[i] = prescribed[i];
          for (std::size_t n = 0; n < model.nodes(); ++n)
            for (int c = 0; c < 3; ++c) {
              const std::size_t i = 3 * n + static_cast<std::size_t>(c);
              trial.u[i] += q[kDofs * n + static_cast<std::size_t>(c)];
              // Positions are rebuilt from the summed displacements, which keeps x and u
              // consistent; the strains are computed from u.
              trial.x[i] = model.mesh.coords[i] + trial.u[i];
            }
          const long reversed = turn_directors(trial, q);
          if (reversed >= 0)
            throw Cut{"node " + std::to_string(reversed + 1) +
                      ": its director reversed (flagged by the reversal test: half a turn in one iteration)"};
        }
        (void)converged;
      } catch (const Cut &c) {
        // The limit covers the whole load step, not one piece of it. With max_cuts = 0 the first
        // failure ends the run.
        if (cuts >= settings.max_cuts) {
          char buf[64];
          std::snprintf(buf, sizeof buf, "%.6g", factor);
          throw NonlinearFailure{"load step " + std::to_string(step) + " (load factor " + buf +
                                 ") failed after " + std::to_string(cuts) + " cuts: " + c.why};
        }
        ++cuts;
        ++run.cuts;
        increment *= 0.5;
        continue;
      }
      // State, frames and load factor advance together; otherwise the next attempt would test its
      // normals against frames of another state.
      run.state = trial;
      frames = current;
      done = factor;
      rec.tip = tip_displacement(problem, run.state);
      // One record per converged piece, so a cut step leaves several, such as load factors 0.25
      // and 0.3.
      run.steps.push_back(rec);
    }
  }
  return run;
}

}  // namespace shell
