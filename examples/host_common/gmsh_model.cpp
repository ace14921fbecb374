/*
 * Turns a model into a mesh file and lists a mesh file's physical groups, with Gmsh's work done in
 * a child process. Each public function opens the input as an InputFile, wraps the work in a
 * closure and passes it to run_in_child. The closure answers with one string whose first letter is
 * its status, 'E' before a message or 'M' before the result. For meshing the result is the file at
 * the target; for groups it is text that the parent parses back. Both workers clear Gmsh and start
 * its logger before they open the file, so the errors found are those of this work.
 */
#include "gmsh_model.hpp"

#include <gmsh.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "contained_call.hpp"
#include "gmsh_io.hpp"
#include "input_error.hpp"
#include "input_file.hpp"

namespace host_common {
namespace {

// The size test comes first because s.size() - tail.size() is unsigned and would wrap for a short
// name: "a.c" against ".geo" would ask for position 3 - 4.
bool ends_with_text(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Gmsh's errors of the work so far, or an empty string.
std::string logged_error() {
  // rfind with position 0 tests for a prefix, so warnings and information lines do not count. Gmsh
  // can log an error without throwing, which is why the callers ask here after opening, meshing
  // and writing.
  std::vector<std::string> log;
  gmsh::logger::get(log);
  for (const std::string &l : log)
    if (l.rfind("Error", 0) == 0) return last_gmsh_error();
  return {};
}

// The very file opened and checked, whatever has become of its name since.
std::string same_file(const InputFile &file) {
  // The descriptor opened by the parent is still open in the child, so this path leads to the same
  // inode even if the name was replaced meanwhile. Where /proc is not there, the name itself has
  // to do.
  const std::string same = "/proc/self/fd/" + std::to_string(file.fd());
  return ::access(same.c_str(), R_OK) == 0 ? same : file.path();
}

// The highest degree of the current model's solid elements.
double mesh_order() {
  std::vector<int> types;
  std::vector<std::vector<std::size_t>> tags, nodes;
  gmsh::model::mesh::getElements(types, tags, nodes, 3);
  // Starting at 1 makes a model without solid elements count as first order. In a mixed mesh the
  // largest degree wins.
  double order = 1.0;
  for (int t : types) {
    std::string name;
    int dim = 0, degree = 1, count = 0, primary = 0;
    std::vector<double> local;
    gmsh::model::mesh::getElementProperties(t, name, dim, degree, count, local, primary);
    order = std::max(order, static_cast<double>(degree));
  }
  return order;
}

// In the child: 'E' and a message, or 'M' once the mesh is written.
std::string mesh_in_this_process(const InputFile &file, bool script, int refinements,
                                 int asked_order, const std::string &target,
                                 const std::vector<std::pair<std::string, double>> &constants) {
  try {
    // Drops whatever model the session held, so that the new file is not merged with it. The
    // logger must run before the open, or errors of reading would go unseen.
    gmsh::clear();
    gmsh::logger::start();
    for (const auto &[name, value] : constants) gmsh::onelab::setNumber(name, {value});
    gmsh::open(same_file(file));
    std::string error = logged_error();
    if (!error.empty()) return "E" + error;
    // Gmsh's refinement keeps every element type of a first-order mesh only
    // (it drops the second-order hexahedra, wedges and pyramids): a script is
    // meshed and refined at first order, then raised to its order.
    double script_order = 1.0;
    // Read before the option is set to 1 for generating below; afterwards the order the script
    // asked for would be lost.
    gmsh::option::getNumber("Mesh.ElementOrder", script_order);
    std::vector<int> types;
    std::vector<std::vector<std::size_t>> tags, nodes;
    gmsh::model::mesh::getElements(types, tags, nodes, 3);
    // A script that meshed itself while it was read already has solid elements and is not meshed
    // again.
    if (script && types.empty()) {
      gmsh::option::setNumber("Mesh.ElementOrder", 1);
      gmsh::model::mesh::generate(3);
    }
    // types is not refreshed after generate, so an empty list still means that the mesh was made
    // here at first order. The script's own order is then the goal; otherwise it is the order of
    // the elements found.
    const double read_order = script && types.empty() ? script_order : mesh_order();
    const double order = asked_order > 0 ? asked_order : read_order;
    // Reached by a second-order mesh file, or by a script that generated its own second-order
    // mesh. A mesh generated above is at first order and passes.
    if (refinements > 0 && mesh_order() > 1.0)
      return "ERefining a second-order mesh would lose its hexahedra, wedges and pyramids: give "
             "the first-order mesh and --order 2";
    // Each pass splits a hexahedron into 8, so two passes make 64 of one; the size of the mesh
    // grows as fast.
    for (int r = 0; r < refinements; ++r) gmsh::model::mesh::refine();
    // A script of order 2 with one refinement is at order 1 here and is raised. An asked order of
    // 1 takes a second-order mesh down, and equal orders leave the nodes as they are.
    if (order != mesh_order()) {
      gmsh::option::setNumber("Mesh.SecondOrderIncomplete", 1);
      gmsh::model::mesh::setOrder(static_cast<int>(order));
      // Curved elements are untangled where the model asks for it, as Gmsh
      // does after meshing.
      double untangle = 0.0;
      gmsh::option::getNumber("Mesh.HighOrderOptimize", untangle);
      if (untangle > 0.0 && order > 1.0) gmsh::model::mesh::optimize("HighOrder");
    }
    error = logged_error();
    if (!error.empty()) return "E" + error;
    // Without this, Gmsh saves just the elements that belong to a physical group as soon as the
    // model defines one.
    gmsh::option::setNumber("Mesh.SaveAll", 1);
    gmsh::option::setNumber("Mesh.MshFileVersion", 4.1);
    gmsh::option::setNumber("Mesh.Binary", 1);
    gmsh::write(target);
    // A write that failed with no more than a logged error would otherwise be answered with 'M'.
    error = logged_error();
    if (!error.empty()) return "E" + error;
    return "M";
  } catch (const std::exception &e) {
    return std::string("E") + e.what();
  } catch (...) {
    return "E" + last_gmsh_error();
  }
}

// The groups as lines of text: "G dim tag", the name, the counts, then the
// numbers.
std::string groups_in_this_process(const InputFile &file) {
  try {
    gmsh::clear();
    gmsh::logger::start();
    gmsh::open(same_file(file));
    const std::string error = logged_error();
    if (!error.empty()) return "E" + error;
    std::vector<std::size_t> node_tags;
    std::vector<double> coord, parametric;
    // A node's position in this list becomes its index in the answer. Tags may have gaps, so the
    // map translates them: tags 10, 12, 15 become 0, 1, 2.
    gmsh::model::mesh::getNodes(node_tags, coord, parametric, -1, -1, false, false);
    std::unordered_map<std::size_t, int> index;
    for (std::size_t i = 0; i < node_tags.size(); ++i) index.emplace(node_tags[i], static_cast<int>(i));
    std::ostringstream out;
    // The status letter goes first, so a file without groups still gives "M" and not an empty
    // answer. A surface 5 named "in" with one triangle then reads "G 2 5 2", "in", "3 0 1 4", "1",
    // "3 0 1 4", line by line.
    out << "M";
    gmsh::vectorpair groups;
    gmsh::model::getPhysicalGroups(groups);
    for (const auto &[dim, tag] : groups) {
      std::string name;
      gmsh::model::getPhysicalName(dim, tag, name);
      std::vector<int> entities;
      gmsh::model::getEntitiesForPhysicalGroup(dim, tag, entities);
      std::vector<std::vector<std::size_t>> elements;  // nodes, or the tag first for volumes
      std::vector<std::size_t> group_nodes;
      std::vector<double> c;
      gmsh::model::mesh::getNodesForPhysicalGroup(dim, tag, group_nodes, c);
      for (int entity : entities) {
        std::vector<int> types;
        std::vector<std::vector<std::size_t>> tags, nodes;
        gmsh::model::mesh::getElements(types, tags, nodes, dim, entity);
        for (std::size_t t = 0; t < types.size(); ++t) {
          // Gmsh returns the nodes of a type in one flat list: 24 nodes for 3 tags are 8 per
          // element. The test for no tags avoids a division by zero.
          const std::size_t n = tags[t].empty() ? 0 : nodes[t].size() / tags[t].size();
          for (std::size_t e = 0; e < tags[t].size(); ++e) {
            std::vector<std::size_t> row;
            if (dim == 3) {
              row.push_back(tags[t][e]);
            } else {
              for (std::size_t j = 0; j < n; ++j) row.push_back(nodes[t][e * n + j]);
            }
            elements.push_back(std::move(row));
          }
        }
      }
      // The name's length goes ahead of it because a name may hold spaces, which would end a plain
      // extraction early.
      out << "G " << dim << " " << tag << " " << name.size() << "\n" << name << "\n";
      out << group_nodes.size();
      // at throws for a node that is not in the list above, and the handler below turns that into
      // an 'E' answer.
      for (std::size_t t : group_nodes) out << " " << index.at(t);
      out << "\n" << elements.size() << "\n";
      for (const auto &row : elements) {
        out << row.size();
        for (std::size_t v : row) out << " " << (dim == 3 ? v : static_cast<std::size_t>(index.at(v)));
        out << "\n";
      }
    }
    return out.str();
  } catch (const std::exception &e) {
    return std::string("E") + e.what();
  } catch (...) {
    return "E" + last_gmsh_error();
  }
}

// Every way the child can fail ends as an InputError that names the model: a run that did not
// complete, an empty answer, or an 'E' with its message. What is returned has lost its status
// letter and may be empty.
std::string run_in_child(const std::string &path, const std::function<std::string()> &work) {
  const ContainedResult r = run_contained(work);
  if (!r.completed) throw InputError("model '" + path + "': Gmsh " + r.fault + " on it");
  if (r.output.empty()) throw InputError("model '" + path + "': Gmsh passed back nothing");
  if (r.output[0] == 'E') throw InputError("model '" + path + "': " + r.output.substr(1));
  return r.output.substr(1);
}

}  // namespace

void mesh_model(const std::string &model, int refinements, int order, const std::string &target,
                const std::vector<std::pair<std::string, double>> &constants) {
  const bool script = ends_with_text(model, ".geo");
  // A mesh file is checked whole (and read once) before Gmsh works on it.
  if (!script) read_gmsh_file(model);
  // Opened in the parent and kept until run_in_child returns, since the closure holds it by
  // reference.
  const InputFile file(model, script ? "geometry script" : "mesh file");
  run_in_child(model, [&] { return mesh_in_this_process(file, script, refinements, order, target, constants); });
}

std::vector<PhysicalGroup> read_physical_groups(const std::string &path) {
  const InputFile file(path, "mesh file");
  std::istringstream in(run_in_child(path, [&] { return groups_in_this_process(file); }));
  std::vector<PhysicalGroup> groups;
  std::string mark;
  while (in >> mark) {
    PhysicalGroup g;
    std::size_t length = 0, count = 0;
    in >> g.dim >> g.tag >> length;
    // Drops the newline after the length, so that read starts at the first character of the name.
    in.get();
    g.name.resize(length);
    in.read(g.name.data(), static_cast<std::streamsize>(length));
    in >> count;
    g.nodes.resize(count);
    for (int &n : g.nodes) in >> n;
    in >> count;
    for (std::size_t e = 0; e < count; ++e) {
      std::size_t n = 0;
      in >> n;
      std::vector<std::size_t> row(n);
      for (std::size_t &v : row) in >> v;
      if (g.dim == 3) {
        g.element_tags.insert(g.element_tags.end(), row.begin(), row.end());
      } else {
        g.elements.emplace_back(row.begin(), row.end());
      }
    }
    // A failed extraction leaves the stream failed, so one test per group covers all its fields.
    if (!in) throw InputError("model '" + path + "': Gmsh passed back a short list of groups");
    groups.push_back(std::move(g));
  }
  return groups;
}

}  // namespace host_common
