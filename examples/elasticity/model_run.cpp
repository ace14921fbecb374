/*
 * Takes a Gmsh model through its refinement levels: each pass of the loop meshes or reads the
 * model, builds its problem from the physical groups, refuses supports that leave a rigid motion
 * free, solves, and appends the figures to the study. Displacements, reactions and stresses are
 * kept from the last level alone, and go to Gmsh's writer or the VTK one by the output's
 * extension. The Gmsh session and the scratch directory exist on rank 0 and serve all its levels.
 * Energy orders and checks are added once the loop is done, before any field is written.
 */
#include "model_run.hpp"

#include <gmsh.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "field_errors.hpp"
#include "field_output.hpp"
#include "gmsh_io.hpp"
#include "gmsh_model.hpp"
#include "gmsh_fields.hpp"
#include "sparse_cholesky.hpp"
#if ZUNVEK_HAVE_PETSC
#include <petscsys.h>

#include "model_partition.hpp"
#include "ranks_together.hpp"
#endif

namespace elasticity {
namespace {

using host_common::InputError;

// A directory of its own for the refined meshes, removed with its files.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char *tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string. A
    // TMPDIR that is set but empty counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zunvek-elasticity-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw host_common::SolverError("cannot make a scratch directory for the refined meshes: " +
                                     std::string(std::strerror(errno)));
    path_ = pattern;
  }
  ~ScratchDirectory() {
    // The error_code overload reports a failed removal instead of throwing, which matters in a
    // destructor that may run while another exception unwinds.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the directory while the other object still relied on it.
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

bool is_script(const std::string &path) { return host_common::ends_with(path, ".geo"); }

// Results in the order of the mesh: `u` and `reactions` hold 3 values per node, `stress` and
// `von_mises` one entry per element. The stress components stand as xx, yy, zz, yz, xz, xy, and
// both writers below reorder them.
struct ModelFields {
  Mesh mesh;
  std::vector<double> u, reactions;
  std::vector<std::array<double, 6>> stress;
  std::vector<double> von_mises;
};

// Through Gmsh's writer: the mesh (.msh) and views of the displacement, the
// reactions, the stress tensor (xx, xy, xz, yx, ... as Gmsh's tensors) and
// the von Mises stress.
void write_model_fields(host_common::OutputFile &out, const ModelFields &f) {
  // The flag is false for fields with values per node and true for those with values per element.
  // The loops below fill the fields by their position in this list, so the order matters.
  std::vector<host_common::GmshField> fields{{"displacement", false, {}},
                                             {"reaction", false, {}},
                                             {"stress", true, {}},
                                             {"von_mises", true, {}}};
  for (std::size_t n = 0; n < f.mesh.node_count(); ++n) {
    fields[0].values.push_back({f.u[3 * n], f.u[3 * n + 1], f.u[3 * n + 2]});
    fields[1].values.push_back({f.reactions[3 * n], f.reactions[3 * n + 1], f.reactions[3 * n + 2]});
  }
  // The symmetric tensor row by row, so each shear is written twice: t[5] as xy and yx, t[4] as xz
  // and zx, t[3] as yz and zy.
  for (const auto &t : f.stress) fields[2].values.push_back({t[0], t[5], t[4], t[5], t[1], t[3], t[4], t[3], t[2]});
  for (double v : f.von_mises) fields[3].values.push_back({v});
  host_common::write_gmsh_fields(out, "elasticity", {{"", &f.mesh, 0.0}}, fields);
}

// The same fields for ParaView: displacement and reaction at the nodes,
// the stress (VTK's symmetric order xx, yy, zz, xy, yz, xz) and von Mises
// stress in the cells.
std::vector<VtuField> model_point_fields(const ModelFields *f) {
  // With a null `f` the names and component counts come back without values, as the .pvtu list
  // needs them; pieces and list so share one definition.
  return {{"displacement", 3, f ? f->u : std::vector<double>{}},
          {"reaction", 3, f ? f->reactions : std::vector<double>{}}};
}

std::vector<VtuField> model_cell_fields(const ModelFields *f) {
  VtuField stress{"stress", 6, {}};
  if (f)
    for (const auto &t : f->stress) stress.values.insert(stress.values.end(), {t[0], t[1], t[2], t[5], t[3], t[4]});
  return {std::move(stress), {"von_mises", 1, f ? f->von_mises : std::vector<double>{}}};
}

void write_model_vtu(host_common::OutputFile &out, const ModelFields &f) {
  write_vtu(out, {&f.mesh}, {0.0}, model_point_fields(&f), model_cell_fields(&f));
}

}  // namespace

void check_model_output_extension(const std::string &path) {
  if (!host_common::ends_with(path, ".msh") && !host_common::ends_with(path, ".pos") &&
      !host_common::ends_with(path, ".vtu") && !host_common::ends_with(path, ".pvtu"))
    throw InputError("--output of a model writes .msh, .pos, .vtu or .pvtu files, not '" + path + "'");
}

ModelStudy run_model(const Options &options, const SystemMaker &make_system,
                     host_common::Progress &progress, const ModelOutput &output) {
  if (options.files.size() != 1)
    throw InputError("--problem needs one model (a .msh or .geo file), not " +
                     std::to_string(options.files.size()));
  // Under PETSc the first rank alone builds each level's problem (it
  // meshes, reads and checks), and every rank is sent its part.
  int rank = 0;
#if ZUNVEK_HAVE_PETSC
  const bool distributed = options.petsc;
  if (distributed) MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
#endif
  const auto first_rank_only = [&](const std::function<void()> &work) {
#if ZUNVEK_HAVE_PETSC
    if (distributed) return on_first_rank(work, rank);
#endif
    work();
  };
  const std::string &model = options.files.front();
  ModelStudy study;
  study.model = model;
  std::optional<ProblemFile> file;
  if (!options.problem->empty()) {
    // On the other ranks `file` stays empty, which does no harm: it is read inside `build`, the
    // first rank's work.
    first_rank_only([&] { file = read_problem_file(*options.problem); });
    study.problem_file = *options.problem;
  }
  const int levels = options.refine_given ? options.refine : 1;
  // Declared before the session so that, when a level throws, the session is destroyed first and
  // the directory after it.
  std::optional<ScratchDirectory> scratch;
  // Gmsh's session ends before the fields are written (the writer opens
  // its own).
  std::optional<host_common::GmshSession> gmsh;
  if (rank == 0) {
    scratch.emplace();
    gmsh.emplace();
  }
  std::optional<ModelFields> finest;
  for (int level = 1; level <= levels; ++level) {
    const auto build = [&] {
      // Level 1 of a mesh file is the file itself; every other level is
      // Gmsh's, written to the scratch directory.
      std::string mesh_file = model;
      // A positive order sends even a level 1 mesh file through Gmsh. Each level starts from the
      // model itself with level - 1 refinements, not from the previous level's mesh: level 3 is
      // the model refined twice, in level-3.msh.
      if (is_script(model) || level > 1 || options.order > 0) {
        mesh_file = scratch->path() + "/level-" + std::to_string(level) + ".msh";
        host_common::mesh_model(model, level - 1, options.order, mesh_file, options.constants);
      }
      host_common::Mesh mesh = host_common::read_gmsh_file(mesh_file);
      const std::vector<host_common::PhysicalGroup> groups = host_common::read_physical_groups(mesh_file);
      ModelProblem problem = make_model_problem(std::move(mesh), groups, file ? &*file : nullptr,
                                                options.material, model);
      // A free rigid motion would make the stiffness matrix singular, so it is refused here,
      // before anything is assembled.
      const std::vector<std::string> free = free_rigid_motions(problem);
      if (!free.empty()) {
        std::string list;
        for (const std::string &m : free) list += (list.empty() ? "" : ", ") + m;
        throw host_common::SolverError("not supported: the supports leave " +
                                       std::to_string(free.size()) +
                                       " rigid-body motions free (" + list + ")");
      }
      return problem;
    };
#if ZUNVEK_HAVE_PETSC
    ModelProblem problem = distributed ? distributed_model(build) : build();
#else
    ModelProblem problem = build();
#endif
    // The report's group table therefore counts the items of the coarsest mesh.
    if (level == 1) study.groups = problem.groups;
    ModelLevel result;
    result.level = level;
    const Problem &p = problem.problem;
    progress.start_level("model level " + std::to_string(level) + " (" +
                             std::to_string(p.part.distributed() ? p.elements() : p.local_elements()) +
                             " elements)",
                         0.0);
    std::unique_ptr<LinearSystem> system = make_system();
    const std::vector<double> u = solve_model_level(
        problem, *system, result, [&](const std::string &phase) { progress.phase(phase); });
    // Either pointer asks for the fields: with a .pvtu, ranks after the first have a `piece` but
    // no `file`.
    if ((output.file || output.piece) && level == levels) {
      ModelFields f;
      f.u = u;
      f.reactions = balance(problem, u).reactions;
      f.stress = element_stresses(problem.problem, u);
      f.von_mises = von_mises(problem.problem, u);
      // The mesh is moved out last, because the calls above still read it; from here on neither
      // `problem` nor `p` has a usable mesh.
      f.mesh = std::move(problem.problem.mesh);
      finest = std::move(f);
    }
    study.levels.push_back(std::move(result));
  }
  gmsh.reset();
  // The orders come first, since the convergence check reads the energy order they set.
  add_model_orders(study);
  add_model_checks(study);
  if (!finest) return study;
  if (output.piece) {
    // Every rank its piece, then the first rank the .pvtu: a file one rank
    // cannot write ends every rank.
    const auto write_piece = [&] { write_model_vtu(*output.piece, *finest); };
    const auto write_list = [&] {
      if (output.file) write_pvtu(*output.file, output.ranks, model_point_fields(nullptr), model_cell_fields(nullptr));
    };
#if ZUNVEK_HAVE_PETSC
    if (distributed) {
      on_every_rank_alike(write_piece);
      on_first_rank(write_list, rank);
    } else
#endif
    {
      write_piece();
      write_list();
    }
  } else if (output.file && host_common::ends_with(output.file->target(), ".vtu")) {
    write_model_vtu(*output.file, *finest);
  } else if (output.file) {
    write_model_fields(*output.file, *finest);
  }
  return study;
}

}  // namespace elasticity
