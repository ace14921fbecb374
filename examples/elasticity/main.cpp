// zunvek-elasticity: linear elasticity of a thick-walled cylinder sector,
// assembled through the element library's exported routines in blocks,
// solved by a sparse direct Cholesky or by PETSc, and checked against the
// exact field.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "field_output.hpp"
#include "input_error.hpp"
#include "input_file.hpp"
#include "output_file.hpp"
#include "options.hpp"
#include "progress.hpp"
#include "report.hpp"
#include "sparse_cholesky.hpp"
#include "standard_options.hpp"
#include "study.hpp"
#if ZUNVEK_HAVE_GMSH
#include "gmsh_io.hpp"
#include "gmsh_sector.hpp"
#include "model_run.hpp"
#endif
#if ZUNVEK_HAVE_PETSC
#include "mesh_partition.hpp"
#include "petsc_system.hpp"
#include <mpi.h>
#include "ranks_together.hpp"
#endif

using namespace elasticity;

namespace {

constexpr const char *kProgram = "zunvek-elasticity";

#if !ZUNVEK_HAVE_PETSC
// How the run ended: its exit status and the message that goes with it.
struct Outcome {
  int status = 0;
  std::string message;
};
#endif

// The status and message of the failure being handled.
Outcome failure() {
  try {
    throw;
  } catch (const InputError &e) {
    return {2, e.what()};
  } catch (const host_common::OutputError &e) {
    return {2, e.what()};
  } catch (const host_common::LibraryError &e) {
    return {3, "a library routine reported an error: " + e.what};
  } catch (const SolverError &e) {
    return {3, e.what()};
  } catch (const std::bad_alloc &) {
    return {3, "out of memory (an allocation failed; a smaller --refine needs less)"};
  } catch (const std::exception &e) {
    return {3, std::string("an unexpected failure: ") + e.what()};
  } catch (...) {
    return {3, "an unexpected failure"};
  }
}

#if ZUNVEK_HAVE_PETSC
// Ranks that wait longer than this for the others at the end of a run, or
// in PETSc's finalisation, end with status 3 all the same.
constexpr unsigned kEndSeconds = 20;
volatile std::sig_atomic_t end_status = 3;
// A rank's own failure, written when the others never came to agree on
// it (they wait in a collective call it left), so that its cause is not
// lost with the rank; empty for a rank that did not fail.
char own_failure[1024] = "";

extern "C" void end_now(int) {
  static const char text[] = "zunvek-elasticity: the ranks did not finish together; ending\n";
  const char *line = own_failure[0] != '\0' ? own_failure : text;
  std::size_t length = 0;
  while (line[length] != '\0') ++length;
  if (::write(STDERR_FILENO, line, length) < 0) {
  }
  _exit(end_status == 0 ? 3 : end_status);
}

void end_within(unsigned seconds, int status) {
  end_status = status;
  std::signal(SIGALRM, end_now);
  alarm(seconds);
}

// Before MPI starts, the rank the launcher gave this process (Open MPI's,
// or a PMI launcher's), so that an error in the options is printed once
// under mpirun, not by every rank; none outside a launcher.
std::optional<std::string> launcher_rank() {
  for (const char *name : {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"})
    if (const char *value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

// A failure met under mpirun before PETSc started (in the options: every
// rank meets it alike): the first rank names it while the others wait for
// it, since the launcher ends the job once a rank exits with a failure,
// the first rank too, its message perhaps not yet out.
void name_before_petsc(const Outcome &outcome, bool root) {
  if (root && !outcome.message.empty()) std::cerr << kProgram << ": " << outcome.message << std::endl;
  end_within(kEndSeconds, outcome.status);
  if (MPI_Init(nullptr, nullptr) != MPI_SUCCESS) return;
  MPI_Barrier(MPI_COMM_WORLD);
  MPI_Finalize();
}
#endif

// A library that ends the process with exit() during the run (OpenMP's
// runtime when it cannot start a thread, with status 1) ends it with
// status 3 and a word of the host's instead.
std::atomic<bool> returned{false};

extern "C" void on_exit_by_library() {
  if (returned.load()) return;
  static const char text[] = "zunvek-elasticity: a library ended the run early (its message is above)\n";
  if (::write(STDERR_FILENO, text, sizeof text - 1) < 0) {
  }
  _exit(3);
}

struct Run {
  const Options &options;
  Study study;
  host_common::Progress progress;
  std::map<std::string, double> last_seconds;  // per case source and type
  // For --output: the finest level solved of each case (source and type),
  // in the order the cases were first solved.
  std::vector<FieldSnapshot> finest;
  std::map<std::string, std::size_t> finest_of;  // index in finest, per case key
  bool root = true;
#if ZUNVEK_HAVE_PETSC
  const PetscSession *petsc = nullptr;
#endif
  Run(const Options &o, bool root_rank)
      : options(o), progress(kProgram, root_rank && isatty(STDERR_FILENO)), root(root_rank) {}

  std::unique_ptr<LinearSystem> system() const {
#if ZUNVEK_HAVE_PETSC
    if (petsc) return petsc_system(*petsc);
#endif
    return serial_system(study.solver);
  }

  // Solves one problem; the two cases of (type, source) are found or added.
  void solve(const Problem &problem, int level, const std::string &source) {
    const ElementType *type = problem.mesh.blocks.front().type;
    CaseResult *cases[2] = {nullptr, nullptr};
    for (CaseResult &c : study.cases)
      if (c.type == type && c.source == source) cases[c.load == Load::open ? 0 : 1] = &c;
    if (!cases[0]) {
      study.cases.push_back({Load::open, type, source, {}, {}, {}});
      study.cases.push_back({Load::closed, type, source, {}, {}, {}});
      cases[0] = &study.cases[study.cases.size() - 2];
      cases[1] = &study.cases.back();
    }
    if (problem.unused_nodes > 0 && root)
      std::cerr << kProgram << ": note: " << source << ": " << problem.unused_nodes
                << (problem.unused_nodes == 1 ? " node that no element uses is"
                                              : " nodes that no element uses are")
                << " left out\n";
    const std::string key = source + "/" + type->name;
    progress.start_level(std::string(type->name) + " " + source +
                             (level > 0 ? " level " + std::to_string(level) : std::string()) +
                             " (" + std::to_string(problem.elements()) + " elements)",
                         8.0 * last_seconds[key]);
    std::unique_ptr<LinearSystem> s = system();
    const auto u = solve_level(problem, level, *s, *cases[0], *cases[1],
                               [&](const std::string &phase) { progress.phase(phase); });
    last_seconds[key] = progress.level_seconds();
    if (s->inverted > 0)
      study.checks.push_back({std::string(type->name) + " " + source + ": " +
                                  std::to_string(s->inverted) +
                                  " elements with a non-positive Jacobian determinant",
                              false});
    // Under MPI every rank keeps its part, for its piece.
    if (options.output) {
      FieldSnapshot fields = snapshot(problem, level, source, u[0], u[1]);
      const auto [at, added] = finest_of.try_emplace(key, finest.size());
      if (added)
        finest.push_back(std::move(fields));
      else
        finest[at->second] = std::move(fields);
    }
  }
};

// Whether every rank met no failure so far (collective under PETSc; the
// process alone otherwise).
using EveryRank = std::function<bool(bool)>;

// The output files, opened before any work: the first rank's file, and
// under MPI with a .pvtu each rank's piece.
struct Outputs {
  std::unique_ptr<host_common::OutputFile> file, piece;
  int ranks = 1;
  // The extents over every rank (collective under PETSc).
  std::function<std::vector<std::array<double, 2>>(std::vector<std::array<double, 2>>)>
      every_rank_extents = [](std::vector<std::array<double, 2>> e) { return e; };
  // Each rank's piece written: a piece one rank cannot write ends every
  // rank alike (collective under PETSc).
  std::function<void(const std::function<void()> &)> write_every_piece =
      [](const std::function<void()> &write) { write(); };
};

// The output is refused before any work if it cannot be written or is one
// of the inputs; a refusal on any rank stops every rank before they meet
// in the solve.
Outputs open_output(const Options &options, int rank, int ranks, const EveryRank &every_rank) {
  Outputs out;
  out.ranks = ranks;
  if (!options.output) return out;
  check_output_extension(*options.output);
  const bool pieces = host_common::ends_with(*options.output, ".pvtu");
  if (ranks > 1 && !pieces)
    throw InputError("--output on " + std::to_string(ranks) +
                     " ranks writes a piece per rank: name a .pvtu file, not '" + *options.output + "'");
  std::optional<host_common::OutputError> refused;
  std::vector<host_common::FileIdentity> inputs;
  for (const std::string &file : options.files)
    if (const auto id = host_common::file_identity(file)) inputs.push_back(*id);
  try {
    if (rank == 0) out.file = std::make_unique<host_common::OutputFile>(*options.output, inputs);
    if (pieces)
      out.piece = std::make_unique<host_common::OutputFile>(piece_name(*options.output, rank), inputs);
  } catch (const host_common::OutputError &e) {
    refused = e;
  }
  if (!every_rank(!refused)) {
    if (refused) throw *refused;
    throw host_common::OutputError("another rank cannot write its part of the output");
  }
  return out;
}

// The solid types asked for (all of them by default), in the library's order.
std::vector<const ElementType *> solid_types(const Options &options) {
  std::vector<const ElementType *> types;
  for (const ElementType &t : host_common::element_types())
    if (t.dim == 3 && (options.types.empty() ||
                       std::find(options.types.begin(), options.types.end(), t.name) !=
                           options.types.end()))
      types.push_back(&t);
  return types;
}

// The problem of one mesh: under PETSc this rank's part of it.
Problem embedded_problem(const Options &options, const ElementType &type, int level,
                         const Cylinder &cyl) {
#if ZUNVEK_HAVE_PETSC
  if (options.petsc) return distributed_sector(type, level, cyl, options.material);
#endif
  return make_problem(sector(type, level, cyl), cyl, options.material);
}

// Every level of the embedded meshes, type by type within a level.
void solve_embedded(Run &run, const Options &options) {
  const Cylinder &cyl = run.study.cylinder;
  const std::vector<const ElementType *> types = solid_types(options);
  for (int level = options.first_level; level <= options.refine; ++level)
    for (const ElementType *t : types)
      run.solve(embedded_problem(options, *t, level, cyl), level, "embedded");
}

#if ZUNVEK_HAVE_GMSH
// A mesh file or Gmsh's mesh, made by `read`: under PETSc on the first
// rank only, and each rank sent its part.
Problem file_problem(const Options &options, const std::function<Mesh()> &read, const Cylinder &cyl) {
#if ZUNVEK_HAVE_PETSC
  if (options.petsc) return distributed_mesh(read, cyl, options.material, 1e-6);
#endif
  return make_problem(read(), cyl, options.material, 1e-6);
}

// The mesh files, then Gmsh's own sectors.
void solve_gmsh_meshes(Run &run, const Options &options) {
  const Cylinder &cyl = run.study.cylinder;
  host_common::GmshSession gmsh;
  const std::vector<std::string> names = host_common::input_names(options.files);
  for (std::size_t f = 0; f < options.files.size(); ++f) {
    const auto read = [&] {
      Mesh mesh = host_common::read_gmsh_file(options.files[f]);
      mesh.name = names[f];
      return mesh;
    };
    // Several solid types in one file are solved as one problem, listed
    // under its first type.
    run.solve(file_problem(options, read, cyl), 0, names[f]);
  }
  if (options.generate)
    for (int order = 1; order <= 2; ++order)
      for (int level = 1; level <= 2; ++level)
        run.solve(file_problem(options, [&] { return generate_sector(cyl, order, level); }, cyl),
                  level, "gmsh");
}
#endif

// The fields (every rank its piece), the table or JSON report (the first
// rank only).
void report(const Run &run, const Options &options, Outputs &output) {
  if (output.piece && !run.finest.empty()) {
    const std::vector<double> shifts = x_shifts(output.every_rank_extents(x_extents(run.finest)));
    output.write_every_piece([&] { write_piece(*output.piece, run.finest, shifts); });
  }
  if (!run.root) return;
  if (output.file && output.piece) write_pieces(*output.file, output.ranks);
  else if (output.file && !run.finest.empty()) write_fields(*output.file, run.finest);
  if (options.json)
    print_json(std::cout, run.study);
  else
    print_table(std::cout, run.study);
  if (options.output && !options.json) std::cout << "\nfields written to " << *options.output << "\n";
  // Results that did not reach their file (a full disk behind a
  // redirection) are no results.
  std::cout.flush();
  if (!std::cout) throw host_common::OutputError("cannot write the results to standard output");
}

int exit_status(const std::vector<Check> &checks) {
  for (const Check &check : checks)
    if (!check.ok) return 1;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::atexit(on_exit_by_library);
  // Main's locals end before the exit handlers only when main returns.
  struct Returning {
    ~Returning() { returned = true; }
  } returning;
  Outcome outcome;
#if ZUNVEK_HAVE_PETSC
  bool root = launcher_rank().value_or("0") == "0";
#else
  bool root = true;
#endif
#if ZUNVEK_HAVE_PETSC
  std::optional<PetscSession> petsc;
#endif
  try {
    // 1. Parse options.
    const Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << usage();
      return 0;
    }
    if (options.version) {
      std::cout << host_common::version_line("zunvek-elasticity") << '\n';
      return 0;
    }

    // 2. Refuse what this build lacks; start PETSc when asked for.
#if !ZUNVEK_HAVE_GMSH
    if (!options.files.empty() || options.generate)
      throw InputError("mesh files and --generate need Gmsh, and this build has none");
#endif
#if !ZUNVEK_HAVE_PETSC
    if (options.petsc) throw InputError("--petsc needs PETSc, and this build has none");
#else
    if (options.petsc) {
      petsc.emplace(argv[0], options.petsc_args);
      root = petsc->rank() == 0;
    }
#endif
#if ZUNVEK_HAVE_PETSC
    if (petsc) check_size(options, petsc->size(), petsc->size_here());
#endif
    if (!options.solver.empty() && !make_cholesky(options.solver))
      throw InputError("this build has no solver '" + options.solver + "'");
    EveryRank every_rank = [](bool mine) { return mine; };
#if ZUNVEK_HAVE_PETSC
    if (petsc) every_rank = [&petsc](bool mine) { return petsc->every_rank(mine); };
#endif

    // 3. Open the output file, before any work.
#if ZUNVEK_HAVE_GMSH
    if (options.model() && options.output) check_model_output_extension(*options.output);
#endif
    int rank = 0, ranks = 1;
#if ZUNVEK_HAVE_PETSC
    if (petsc) {
      rank = petsc->rank();
      ranks = petsc->size();
    }
#endif
    Outputs output = open_output(options, rank, ranks, every_rank);
#if ZUNVEK_HAVE_PETSC
    if (petsc) {
      output.every_rank_extents = [&petsc](std::vector<std::array<double, 2>> e) {
        petsc->extents(e);
        return e;
      };
      output.write_every_piece = [](const std::function<void()> &write) { on_every_rank_alike(write); };
    }
#endif

#if ZUNVEK_HAVE_GMSH
    // 3a. A model with its own problem: solved, checked and reported alone.
    if (options.model()) {
      Run run(options, root);
#if ZUNVEK_HAVE_PETSC
      if (petsc) run.petsc = &*petsc;
#endif
      run.study.solver = options.petsc ? "petsc"
                         : options.solver.empty() ? cholesky_names().front()
                                                  : options.solver;
      ModelStudy study = run_model(options, [&run] { return run.system(); }, run.progress,
                                   {root ? output.file.get() : nullptr, output.piece.get(), output.ranks});
      study.solver = run.study.solver;
      if (root) {
        if (options.json)
          print_model_json(std::cout, study);
        else
          print_model_table(std::cout, study);
        if (options.output && !options.json) std::cout << "\nfields written to " << *options.output << "\n";
        std::cout.flush();
        if (!std::cout) throw host_common::OutputError("cannot write the results to standard output");
      }
      // Its status goes through the ranks' agreement below, as the
      // sector's does: a failure on the first rank alone (its results not
      // written) ends every rank alike.
      outcome.status = exit_status(study.checks);
    }
#endif

    if (!options.model()) {
      // 4. Solve the embedded meshes, level by level.
      Run run(options, root);
#if ZUNVEK_HAVE_PETSC
      if (petsc) run.petsc = &*petsc;
#endif
      run.study.material = options.material;
      run.study.solver = options.petsc ? "petsc"
                         : options.solver.empty() ? cholesky_names().front()
                                                  : options.solver;
      if (options.embedded()) solve_embedded(run, options);

      // 5. Solve the mesh files and Gmsh's sectors.
#if ZUNVEK_HAVE_GMSH
      if (!options.files.empty() || options.generate) solve_gmsh_meshes(run, options);
#endif

      // 6. Convergence orders and checks.
      add_orders(run.study);
      add_checks(run.study);

      // 7. Report: fields, table or JSON.
      report(run, options, output);

      // 8. Exit status: 1 when a check fails.
      outcome.status = exit_status(run.study.checks);
    }
  } catch (...) {
    outcome = failure();
  }

  // 9. Every rank ends with the same status, and the first rank alone
  // names the failure (that of the lowest rank that met the worst one). A
  // rank that failed alone may find the others waiting in a collective
  // call: that wait and PETSc's finalisation are bounded.
#if ZUNVEK_HAVE_PETSC
  if (petsc) {
    if (outcome.status > 1) {
      std::snprintf(own_failure, sizeof own_failure, "%s: rank %d, the others not finishing: %s\n",
                    kProgram, petsc->rank(), outcome.message.c_str());
      end_within(kEndSeconds, outcome.status);
    }
    outcome = petsc->agree(outcome);
    own_failure[0] = '\0';
    end_within(kEndSeconds, outcome.status);
  } else if (outcome.status > 1 && launcher_rank()) {
    name_before_petsc(outcome, root);
    return outcome.status;
  }
#endif
  if (root && !outcome.message.empty()) std::cerr << kProgram << ": " << outcome.message << "\n";
  return outcome.status;
}
