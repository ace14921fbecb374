#include "model_run.hpp"

#include <gmsh.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "field_errors.hpp"
#include "gmsh_io.hpp"
#include "gmsh_model.hpp"
#include "gmsh_node_order.hpp"
#include "sparse_cholesky.hpp"

namespace elasticity {
namespace {

using host_common::InputError;

// A directory of its own for the refined meshes, removed with its files.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zunvek-elasticity-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw host_common::SolverError("cannot make a scratch directory for the refined meshes: " +
                                     std::string(std::strerror(errno)));
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

bool is_script(const std::string &path) { return host_common::ends_with(path, ".geo"); }

struct ModelFields {
  Mesh mesh;
  std::vector<double> u, reactions;
  std::vector<std::array<double, 6>> stress;
  std::vector<double> von_mises;
};

// Through Gmsh's writer: the mesh (.msh) and views of the displacement, the
// reactions, the stress tensor and the von Mises stress.
void write_model_fields(host_common::OutputFile &out, const ModelFields &f) {
  gmsh::model::add("elasticity");
  const int entity = gmsh::model::addDiscreteEntity(3);
  std::vector<std::size_t> node_tags(f.mesh.node_count());
  for (std::size_t i = 0; i < node_tags.size(); ++i) node_tags[i] = i + 1;
  gmsh::model::mesh::addNodes(3, entity, node_tags, f.mesh.coords);
  std::vector<std::size_t> element_tags;
  std::size_t next = 1;
  for (const ElementBlock &b : f.mesh.blocks) {
    const host_common::GmshOrder *order = host_common::gmsh_order_of(b.type->name);
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    std::vector<std::size_t> tags(b.size()), nodes(b.nodes.size());
    for (std::size_t e = 0; e < b.size(); ++e) {
      tags[e] = next++;
      for (std::size_t j = 0; j < n; ++j)
        nodes[e * n + static_cast<std::size_t>(order->library_from_gmsh[j])] =
            static_cast<std::size_t>(b.nodes[e * n + j]) + 1;
    }
    element_tags.insert(element_tags.end(), tags.begin(), tags.end());
    gmsh::model::mesh::addElementsByType(entity, order->gmsh_type, tags, nodes);
  }
  std::vector<int> views;
  for (const auto &[name, v] : {std::pair{"displacement", &f.u}, std::pair{"reaction", &f.reactions}}) {
    std::vector<std::vector<double>> data(node_tags.size());
    for (std::size_t i = 0; i < node_tags.size(); ++i) data[i] = {(*v)[3 * i], (*v)[3 * i + 1], (*v)[3 * i + 2]};
    const int view = gmsh::view::add(name);
    gmsh::view::addModelData(view, 0, "elasticity", "NodeData", node_tags, data);
    views.push_back(view);
  }
  {
    std::vector<std::vector<double>> data;
    for (const auto &t : f.stress) data.push_back({t[0], t[5], t[4], t[5], t[1], t[3], t[4], t[3], t[2]});
    const int view = gmsh::view::add("stress");
    gmsh::view::addModelData(view, 0, "elasticity", "ElementData", element_tags, data);
    views.push_back(view);
    data.clear();
    for (double v : f.von_mises) data.push_back({v});
    const int mises = gmsh::view::add("von Mises stress");
    gmsh::view::addModelData(mises, 0, "elasticity", "ElementData", element_tags, data);
    views.push_back(mises);
  }
  const bool msh = host_common::ends_with(out.target(), ".msh");
  host_common::write_through(out, [&](const std::string &path) {
    try {
      gmsh::option::setNumber("PostProcessing.SaveMesh", msh ? 1 : 0);
      for (std::size_t i = 0; i < views.size(); ++i) {
        gmsh::view::write(views[i], path, i > 0);
        gmsh::option::setNumber("PostProcessing.SaveMesh", 0);
      }
    } catch (...) {
      throw host_common::OutputError("cannot write '" + out.target() + "': Gmsh's writer failed");
    }
  });
  out.commit();
}

}  // namespace

void check_model_output_extension(const std::string &path) {
  if (!host_common::ends_with(path, ".msh") && !host_common::ends_with(path, ".pos"))
    throw InputError("--output of a model writes .msh or .pos files, not '" + path + "'");
}

ModelStudy run_model(const Options &options, const SystemMaker &make_system,
                     host_common::Progress &progress, host_common::OutputFile *output) {
  if (options.files.size() != 1)
    throw InputError("--problem needs one model (a .msh or .geo file), not " +
                     std::to_string(options.files.size()));
  const std::string &model = options.files.front();
  ModelStudy study;
  study.model = model;
  std::optional<ProblemFile> file;
  if (!options.problem->empty()) {
    file = read_problem_file(*options.problem);
    study.problem_file = *options.problem;
  }
  const int levels = options.refine_given ? options.refine : 1;
  ScratchDirectory scratch;
  host_common::GmshSession gmsh;
  std::optional<ModelFields> finest;
  for (int level = 1; level <= levels; ++level) {
    // Level 1 of a mesh file is the file itself; every other level is
    // Gmsh's, written to the scratch directory.
    std::string mesh_file = model;
    if (is_script(model) || level > 1 || options.order > 0) {
      mesh_file = scratch.path() + "/level-" + std::to_string(level) + ".msh";
      host_common::mesh_model(model, level - 1, options.order, mesh_file, options.constants);
    }
    host_common::Mesh mesh = host_common::read_gmsh_file(mesh_file);
    const std::vector<host_common::PhysicalGroup> groups = host_common::read_physical_groups(mesh_file);
    ModelProblem problem = make_model_problem(std::move(mesh), groups, file ? &*file : nullptr,
                                              options.material, model);
    const std::vector<std::string> free = free_rigid_motions(problem);
    if (!free.empty()) {
      std::string list;
      for (const std::string &m : free) list += (list.empty() ? "" : ", ") + m;
      throw host_common::SolverError("not supported: the supports leave " +
                                     std::to_string(free.size()) +
                                     " rigid-body motions free (" + list + ")");
    }
    if (level == 1) study.groups = problem.groups;
    ModelLevel result;
    result.level = level;
    progress.start_level("model level " + std::to_string(level) + " (" +
                             std::to_string(problem.problem.elements()) + " elements)",
                         0.0);
    std::unique_ptr<LinearSystem> system = make_system();
    const std::vector<double> u = solve_model_level(
        problem, *system, result, [&](const std::string &phase) { progress.phase(phase); });
    if (output && level == levels) {
      ModelFields f;
      f.u = u;
      f.reactions = balance(problem, u).reactions;
      f.stress = element_stresses(problem.problem, u);
      f.von_mises = von_mises(problem.problem, u);
      f.mesh = problem.problem.mesh;
      finest = std::move(f);
    }
    study.levels.push_back(std::move(result));
  }
  add_model_orders(study);
  add_model_checks(study);
  if (output && finest) write_model_fields(*output, *finest);
  return study;
}

}  // namespace elasticity
