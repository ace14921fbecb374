// zunvek-shell: linear elastic shells on the element library's five
// surface types, assembled through its exported routines in blocks, solved
// by a sparse direct Cholesky, on the classical shell obstacle course.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "course_report.hpp"
#include "course_study.hpp"
#include "nodal_axes.hpp"
#include "nonlinear_course.hpp"
#include "options.hpp"
#include "progress.hpp"
#include "shell_output.hpp"
#include "sparse_cholesky.hpp"
#include "zunvek_elem_version.h"
#include "input_error.hpp"
#if ZUNVEK_HAVE_GMSH
#include "gmsh_io.hpp"
#endif

using namespace shell;

namespace {

constexpr const char *kProgram = "zunvek-shell";

// One model solved and recorded; with a thickness factor the model at
// factor 1 is solved too, for the ratio the factor moves.
MeshResult run_model(Study &study, const Benchmark &b, const TypeData &data, Model model,
                     int per_side, double factor, std::optional<Snapshot> &last, host_common::Progress &progress) {
  // model is this function's own copy: it may be rescaled in place and is finally moved into the
  // snapshot.
  MeshResult r;
  r.per_side = per_side;
  r.elements = model.block().size();
  // Patch tests are never rescaled. Otherwise the unscaled solve must come first, since
  // scale_thickness changes the model in place and the solve below reuses it.
  if (factor != 1.0 && !b.patch) {
    progress.phase("assembly and solve at the actual thickness");
    const Solved base = solve(model, data, study.solver);
    r.unscaled_ratio = measured_value(model, base.u) / b.reference;
    scale_thickness(model, factor);
  }
  progress.phase("assembly and solve");
  const Solved s = solve(model, data, study.solver);
  progress.phase("");
  r.dofs = s.equations;
  r.value = measured_value(model, s.u);
  r.ratio = r.value / b.reference;
  r.assembly_s = s.assembly_seconds;
  r.solve_s = s.solve_seconds;
  r.residual = s.residual;
  if (b.patch) r.patch_error = patch_error(model, s.u, b.exact(model));
  // The move comes after the last use of model. The snapshot points at data, an element of main's
  // types, so it can be written only while that vector lives. The name is left to the caller.
  last = Snapshot{std::move(model), s.u, &data, {}};
  return r;
}

// The embedded course: every benchmark, type and mesh asked for.
// With --output, the finest mesh of each case is kept in `finest`.
void run_course(Study &study, const Options &o, std::vector<TypeData> &types,
                std::optional<Snapshot> &last, std::vector<Snapshot> &finest,
                host_common::Progress &progress) {
  for (const Benchmark &b : benchmarks()) {
    if (!o.benchmarks.empty() &&
        std::find(o.benchmarks.begin(), o.benchmarks.end(), b.name) == o.benchmarks.end())
      continue;
    BenchmarkResult br{&b, {}};
    for (const TypeData &data : types) {
      CaseResult c{data.type, data.formulation.name, {}};
      // Doubles from 4 while it does not exceed o.refine: 32 gives 4, 8, 16 and 32, and 20 stops
      // at 16. Patch tests run on the first mesh only.
      for (int n = 4; n <= (b.patch ? 4 : o.refine); n *= 2) {
        progress.start_level(b.name + " " + data.type->name + " " + std::to_string(n) + " per side",
                             0.0);
        c.meshes.push_back(run_model(study, b, data, b.build(*data.type, n), n, o.thickness_factor, last, progress));
        check_mesh(study, b, *data.type, c.meshes.back());
      }
      // Each mesh overwrites last, so here it holds the finest one of this case. The reset keeps
      // it from being taken again for a case that runs no mesh.
      if (o.output && last) {
        last->name = b.name + " " + data.type->name + " " + std::to_string(c.meshes.back().per_side) +
                     " per side";
        finest.push_back(std::move(*last));
        last.reset();
      }
      br.cases.push_back(c);
    }
    study.results.push_back(br);
  }
}

// A Gmsh surface mesh with the supports and loads of one benchmark.
void run_file(Study &study, const Options &o, std::vector<TypeData> &types,
              std::optional<Snapshot> &last, std::vector<Snapshot> &finest,
              host_common::Progress &progress) {
#if ZUNVEK_HAVE_GMSH
  host_common::GmshSession session;
  Mesh mesh = host_common::read_gmsh_file(*o.mesh);
  // Exactly one non-empty block of surface elements is accepted; empty blocks and those of other
  // dimensions are passed over.
  const ElementBlock *surface = nullptr;
  for (const ElementBlock &blk : mesh.blocks)
    if (blk.type->dim == 2 && blk.size() > 0) {
      if (surface) throw BadInput{*o.mesh + ": holds more than one surface type"};
      surface = &blk;
    }
  if (!surface) throw BadInput{*o.mesh + ": holds no quadrilaterals or triangles"};
  // types holds just the types selected on the command line, so a mesh of a known type can still
  // be refused here.
  const TypeData *data = nullptr;
  for (const TypeData &t : types)
    if (t.type == surface->type) data = &t;
  if (!data) throw BadInput{*o.mesh + ": its " + surface->type->name + " elements are not asked for (--type)"};
  // Only the nodes of the surface elements, renumbered.
  Model model;
  // These options, and at least one benchmark name, must be set before this point: they are read
  // without a test.
  model.material = {*o.thickness, *o.young, *o.poisson};
  // Maps an old node number to its new one, -1 until first met. Numbers go out in order of
  // appearance, so element nodes 7, 3, 7 become 0, 1, 0, and nodes that no surface element uses
  // stay out of the model.
  std::vector<int> number(mesh.node_count(), -1);
  ElementBlock block = *surface;
  for (int &nd : block.nodes) {
    int &k = number[static_cast<std::size_t>(nd)];
    if (k < 0) {
      k = static_cast<int>(model.mesh.coords.size() / 3);
      for (int c = 0; c < 3; ++c) model.mesh.coords.push_back(mesh.coords[3 * static_cast<std::size_t>(nd) + static_cast<std::size_t>(c)]);
      if (static_cast<std::size_t>(nd) < mesh.node_tags.size())
        model.mesh.node_tags.push_back(mesh.node_tags[static_cast<std::size_t>(nd)]);
    }
    nd = k;
  }
  model.mesh.blocks = {block};
  model.mesh.name = *o.mesh;
  nodal_axes(model);
  // The first name alone decides the supports, loads and reference; further ones have no effect
  // here.
  const Benchmark &b = *find_benchmark(o.benchmarks.front());
  b.apply(model);
  BenchmarkResult br{&b, {}};
  CaseResult c{data->type, data->formulation.name, {}};
  progress.start_level(*o.mesh, 0.0);
  // A file has no elements-per-side count, and the 0 keeps check_mesh from applying the targets it
  // reserves for 16 and 32 per side.
  c.meshes.push_back(run_model(study, b, *data, std::move(model), 0, o.thickness_factor, last, progress));
  check_mesh(study, b, *data->type, c.meshes.back());
  if (o.output && last) {
    last->name = b.name + " " + data->type->name;
    finest.push_back(std::move(*last));
    last.reset();
  }
  br.cases.push_back(c);
  study.results.push_back(br);
#else
  (void)study, (void)types, (void)last, (void)finest, (void)progress;
  throw BadInput{"--mesh " + *o.mesh + ": this build has no Gmsh"};
#endif
}

}  // namespace

// Exit status: 0 when all checks hold, 1 when one fails, 2 for bad options or input, 3 when a
// solve, the output, a library call or memory fails. Help and version return 0 before any work.
int main(int argc, char **argv) {
  // 1. The command line.
  Options o;
  try {
    o = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    // Tested before any solve, so that a wrong output name costs no computing time.
    if (o.output) check_output_extension(*o.output);
  } catch (const host_common::InputError &e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return 2;
  }
  if (o.help) {
    std::cout << usage();
    return 0;
  }
  if (o.version) {
    std::cout << kProgram << " " << ZUNVEK_ELEM_VERSION_STRING << "\n";
    return 0;
  }
  Study study;
  study.thickness_factor = o.thickness_factor;
  study.solver = o.solver.empty() ? host_common::cholesky_names().front() : o.solver;
  host_common::Progress progress(kProgram, isatty(STDERR_FILENO) != 0);
  std::optional<Snapshot> last;
  std::vector<Snapshot> finest;
  try {
    // 2. The formulations of the types asked for.
    std::vector<TypeData> types;
    // The order is that of shell_types(), whatever the order on the command line. The vector is
    // complete before any solve, since snapshots keep pointers to its elements, which growth could
    // invalidate.
    for (const ElementType *t : shell_types())
      if (o.types.empty() || std::find(o.types.begin(), o.types.end(), t->name) != o.types.end())
        types.push_back(type_data(*t));
    // 3. The large-rotation problems, the course, or the one mesh file.
    if (o.nonlinear) {
      // This branch does its own reporting and returns, so the steps after it concern the linear
      // runs alone.
      NewtonSettings settings;
      settings.steps = o.steps;
      settings.max_iterations = o.max_iterations;
      settings.solver = study.solver;
      progress.start_level("nonlinear problems", 0.0);
      const NonlinearStudy nl = run_nonlinear(o.benchmarks, types, settings, o.steps != 0);
      progress.phase("");
      if (o.json)
        print_nonlinear_json(std::cout, nl);
      else
        print_nonlinear_table(std::cout, nl);
      for (const std::string &f : nl.failures) std::fprintf(stderr, "%s: %s\n", kProgram, f.c_str());
      // A failed run outranks a failed check, and the results and messages are printed before
      // either status is returned.
      if (!nl.failures.empty()) return 3;
      for (const Check &k : nl.checks)
        if (!k.holds) return 1;
      return 0;
    }
    if (o.mesh)
      run_file(study, o, types, last, finest, progress);
    else
      run_course(study, o, types, last, finest, progress);
    // 4. The fields of the finest mesh of every case, side by side.
    if (o.output && !finest.empty()) {
      // Created only after every case is solved, so a solve that throws never gets here.
      host_common::OutputFile out(*o.output);
      write_fields(out, finest);
    }
  } catch (const NonlinearFailure &e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what.c_str());
    return 3;
  } catch (const BadInput &e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what.c_str());
    return 2;
  } catch (const host_common::InputError &e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return 2;
  } catch (const host_common::OutputError &e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return 3;
  } catch (const host_common::SolverError &e) {
    // A Cholesky factorization needs a positive definite matrix, and too few supports leave rigid
    // motions with zero stiffness, hence the hint.
    std::fprintf(stderr, "%s: %s (is the structure supported against every rigid motion?)\n",
                 kProgram, e.what());
    return 3;
  } catch (const host_common::LibraryError &e) {
    std::fprintf(stderr, "%s: library call failed: %s\n", kProgram, e.what.c_str());
    return 3;
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "%s: out of memory\n", kProgram);
    return 3;
  }
  // 5. The report; its last line sums up the checks.
  if (o.json)
    print_json(std::cout, study);
  else
    print_table(std::cout, study);
  for (const Check &k : study.checks)
    if (!k.holds) return 1;
  return 0;
}
