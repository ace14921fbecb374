/*
 * Moves meshes between Gmsh's global model and the host's Mesh. Reading and generating both fill
 * the current Gmsh model and then pass through mesh_from_model, which turns node tags into indices
 * and Gmsh's node order into the library's; write_quality makes the reverse trip and attaches one
 * value per element to two views. All of it works on Gmsh's process-wide state, so a GmshSession
 * must be alive during these calls, and reading, generating and writing each start by clearing the
 * models left by earlier work.
 */
#include "gmsh_io.hpp"

#include <gmsh.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <unordered_map>

#include "gmsh_node_order.hpp"
#include "options.hpp"

namespace mesh_properties {
namespace {

constexpr double kPi = 3.141592653589793;

// The fallback text keeps the messages built by the callers complete when Gmsh recorded no error.
std::string last_gmsh_error() {
  std::string error;
  gmsh::logger::getLastError(error);
  return error.empty() ? "Gmsh could not read it" : error;
}

// The current model's nodes and the elements of the given entities (all
// entities if none are given), element types merged over the entities.
Mesh mesh_from_model(const gmsh::vectorpair &entities = {}) {
  Mesh mesh;
  std::vector<std::size_t> node_tags;
  std::vector<double> coord, parametric;
  // Dimension and tag -1 ask for the nodes of the whole model, so even when entities are given the
  // mesh keeps nodes that none of its elements use, and node_count() counts them.
  gmsh::model::mesh::getNodes(node_tags, coord, parametric, -1, -1, false, false);
  // Gmsh tags need be neither contiguous nor start at 1; elements store the position of the node
  // in coords instead. With tags 5, 9, 12 an element naming node 9 gets index 1.
  std::unordered_map<std::size_t, int> index;
  for (std::size_t i = 0; i < node_tags.size(); ++i)
    index.emplace(node_tags[i], static_cast<int>(i));
  mesh.coords = std::move(coord);

  std::vector<int> types;
  std::vector<std::vector<std::size_t>> element_tags, element_nodes;
  if (entities.empty()) {
    gmsh::model::mesh::getElements(types, element_tags, element_nodes);
  } else {
    // Each entity returns its own list of types, so one type can turn up several times in types;
    // block_of and skipped_of below merge the repeats.
    for (const auto &[dim, tag] : entities) {
      std::vector<int> t;
      std::vector<std::vector<std::size_t>> et, en;
      gmsh::model::mesh::getElements(t, et, en, dim, tag);
      types.insert(types.end(), t.begin(), t.end());
      element_tags.insert(element_tags.end(), et.begin(), et.end());
      element_nodes.insert(element_nodes.end(), en.begin(), en.end());
    }
  }
  std::map<int, std::size_t> block_of;  // Gmsh type -> block
  std::map<int, std::size_t> skipped_of;
  for (std::size_t t = 0; t < types.size(); ++t) {
    const GmshOrder *order = gmsh_order(types[t]);
    if (!order) {
      // The candidate index is the current size, which is right only if an entry is pushed at once
      // when the type is fresh. The count starts at 0 and grows below for each entity that holds
      // the type.
      auto [it, fresh] = skipped_of.try_emplace(types[t], mesh.skipped.size());
      if (fresh) {
        std::string name;
        int dim = 0, degree = 0, nodes = 0, primary = 0;
        std::vector<double> local;
        gmsh::model::mesh::getElementProperties(types[t], name, dim, degree, nodes, local, primary);
        mesh.skipped.push_back({name + " (Gmsh type " + std::to_string(types[t]) + ")",
                                dim < 2 ? "no volume or area to measure"
                                        : "no library routine for it",
                                0});
      }
      mesh.skipped[it->second].count += element_tags[t].size();
      continue;
    }
    auto [it, fresh] = block_of.try_emplace(types[t], mesh.blocks.size());
    if (fresh) {
      ElementBlock block;
      block.type = find_element_type(order->routine);
      mesh.blocks.push_back(std::move(block));
    }
    // Taken after the push_back above, which may reallocate blocks; a reference held from an
    // earlier pass could dangle.
    ElementBlock &block = mesh.blocks[it->second];
    const std::size_t n = static_cast<std::size_t>(order->nodes);
    for (std::size_t e = 0; e < element_tags[t].size(); ++e) {
      block.tags.push_back(element_tags[t][e]);
      for (std::size_t j = 0; j < n; ++j) {
        // library_from_gmsh[j] is the place in Gmsh's list where library node j is found. If it is
        // 9 for some j in a 10-node element, element 2 reads entry 2 * 10 + 9 = 29. write_quality
        // uses the same table the other way round, so the two must stay in step.
        const std::size_t tag =
            element_nodes[t][e * n + static_cast<std::size_t>(order->library_from_gmsh[j])];
        const auto found = index.find(tag);
        if (found == index.end())
          throw InputError("element " + std::to_string(element_tags[t][e]) +
                           " refers to node " + std::to_string(tag) + ", which the mesh lacks");
        block.nodes.push_back(found->second);
      }
    }
  }
  // Solids first, then surfaces, each in the library's order of types.
  auto rank = [](const ElementBlock &b) {
    // Subtracting pointers is valid only because b.type points into the element_types() table; a
    // copy of an ElementType would break the ordering.
    return static_cast<std::size_t>(b.type - element_types().data());
  };
  std::sort(mesh.blocks.begin(), mesh.blocks.end(),
            [&](const ElementBlock &a, const ElementBlock &b) { return rank(a) < rank(b); });
  return mesh;
}

std::string base_name(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size test comes first because s.size() - tail.size() would wrap round for a string shorter
// than the tail.
bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

GmshSession::GmshSession() {
  // The last argument stops Gmsh from reading its configuration files, so a user's settings cannot
  // change the generated meshes.
  gmsh::initialize(0, nullptr, false);
  gmsh::option::setNumber("General.Terminal", 0);
  gmsh::option::setNumber("General.Verbosity", 1);
}

GmshSession::~GmshSession() { gmsh::finalize(); }

Mesh read_gmsh_file(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw InputError("cannot open mesh file '" + path + "'");
  std::string line;
  // Skips blank lines, leaving the first line with content in line. An empty or all-blank file
  // ends the loop without one and fails the header test below.
  while (std::getline(in, line) && line.find_first_not_of(" \t\r") == std::string::npos) {
  }
  if (line.rfind("$MeshFormat", 0) != 0)
    throw InputError("'" + path + "' is not a Gmsh mesh file (it does not begin with $MeshFormat)");
  in.close();

  gmsh::clear();
  // Logging must start before the open and be fetched before the stop, since the messages are
  // needed to detect errors that Gmsh logs without throwing.
  gmsh::logger::start();
  bool failed = false;
  try {
    gmsh::open(path);
  } catch (...) {
    failed = true;
  }
  std::vector<std::string> log;
  gmsh::logger::get(log);
  gmsh::logger::stop();
  // A throw and a logged error count alike: one entry starting with "Error" rejects the file even
  // if Gmsh returned normally with part of a mesh.
  for (const std::string &l : log) failed = failed || l.rfind("Error", 0) == 0;
  if (failed) throw InputError("malformed mesh file '" + path + "': " + last_gmsh_error());

  Mesh mesh = mesh_from_model();
  mesh.name = base_name(path);
  mesh.geometry = "mesh file " + path;
  mesh.description = std::to_string(mesh.node_count()) + " nodes";
  if (mesh.blocks.empty())
    throw InputError("'" + path + "' holds no solid or surface elements the library has");
  return mesh;
}

std::vector<Mesh> generate_gmsh_meshes() {
  std::vector<Mesh> out;
  const double radius = 1.0, height = 2.0;
  for (int order = 1; order <= 2; ++order) {
    for (int shape = 0; shape < 2; ++shape) {
      gmsh::clear();
      gmsh::model::add(shape == 0 ? "sphere" : "cylinder");
      Exact exact;
      if (shape == 0) {
        gmsh::model::occ::addSphere(0, 0, 0, radius);
        gmsh::model::occ::synchronize();
        gmsh::option::setNumber("Mesh.MeshSizeMax", 0.3);
        exact.volume = 4.0 / 3.0 * kPi * radius * radius * radius;
        exact.area = 4.0 * kPi * radius * radius;
        exact.centroid = exact.surface_centroid = std::array<double, 3>{0, 0, 0};
      } else {
        // Two half disks: quadrilaterals on one (hexahedra above them),
        // triangles on the other (wedges), meeting in shared quadrilaterals.
        const int disk = gmsh::model::occ::addDisk(0, 0, 0, radius, radius);
        // Covers y from 0 to radius, so intersecting it with the disk gives the upper half and
        // cutting it from the disk gives the lower one.
        const int half = gmsh::model::occ::addRectangle(-radius, 0, 0, 2 * radius, radius);
        gmsh::vectorpair upper, lower, halves, extruded;
        std::vector<gmsh::vectorpair> map;
        // Disk and rectangle are both kept here because the cut on the next line still needs them;
        // that cut then removes them.
        gmsh::model::occ::intersect({{2, disk}}, {{2, half}}, upper, map, -1, false, false);
        gmsh::model::occ::cut({{2, disk}}, {{2, half}}, lower, map, -1, true, true);
        // Makes the halves share one diameter edge. Without it each would have its own copy, and
        // the meshes on the two sides would not be joined along it.
        gmsh::model::occ::fragment(upper, lower, halves, map);
        // Eight layers over height 2 are 0.25 thick each. The final true asks for recombined
        // layers, which gives hexahedra and wedges rather than tetrahedra.
        gmsh::model::occ::extrude(halves, 0, 0, height, extruded, {8}, {}, true);
        gmsh::model::occ::synchronize();
        for (const auto &[dim, tag] : halves) {
          double x = 0, y = 0, z = 0;
          gmsh::model::occ::getCenterOfMass(dim, tag, x, y, z);
          // The halves are told apart by centroid, not by tag, as the boolean operations choose
          // the tags.
          if (y > 0) gmsh::model::mesh::setRecombine(dim, tag);
        }
        gmsh::option::setNumber("Mesh.MeshSizeMax", 0.3);
        exact.volume = kPi * radius * radius * height;
        // The outer surface only: the wall 2 pi r h = 4 pi plus two disks of pi each, 6 pi or
        // about 18.85. The internal face between the halves is left out, as it is from the
        // boundary below.
        exact.area = 2.0 * kPi * radius * (radius + height);
        exact.centroid = exact.surface_centroid = std::array<double, 3>{0, 0, height / 2};
      }
      exact.length = radius;
      gmsh::model::mesh::generate(3);
      if (order == 2) {
        // Must be set before setOrder, which reads it to leave out the face and volume nodes of
        // quadrilaterals, hexahedra and wedges. The option is global and outlives gmsh::clear,
        // hence the reset after the loops.
        gmsh::option::setNumber("Mesh.SecondOrderIncomplete", 1);
        gmsh::model::mesh::setOrder(2);
      }
      // The solids and their outer boundary: not the surface between the
      // cylinder's halves.
      gmsh::vectorpair entities, boundary;
      gmsh::model::getEntities(entities, 3);
      // The first flag takes the boundary of all volumes combined, which drops the face they
      // share; the second, false, gives tags without orientation signs, so they can be used
      // directly to fetch elements.
      gmsh::model::getBoundary(entities, boundary, true, false, false);
      entities.insert(entities.end(), boundary.begin(), boundary.end());
      Mesh mesh = mesh_from_model(entities);
      const std::string name = shape == 0 ? "sphere" : "cylinder";
      mesh.name = "gmsh-" + name + "-order-" + std::to_string(order);
      mesh.geometry = shape == 0 ? "Gmsh sphere: radius 1"
                                 : "Gmsh cylinder: radius 1, height 2, half hexahedra and half wedges in 8 layers";
      mesh.geometry += order == 1 ? ", first order" : ", second order (incomplete)";
      mesh.description = std::to_string(mesh.node_count()) + " nodes";
      mesh.exact = exact;
      out.push_back(std::move(mesh));
    }
  }
  gmsh::option::setNumber("Mesh.SecondOrderIncomplete", 0);
  return out;
}

void write_quality(const std::string &path, const std::vector<Measured> &runs) {
  gmsh::clear();
  const std::string model = "mesh-properties";
  gmsh::model::add(model);
  // Meshes side by side: each shifted along x beyond the previous one.
  double shift = 0.0;
  // Tags run on across all meshes, since they share one model and must be unique in it.
  std::size_t next_node = 1, next_element = 1;
  std::vector<std::size_t> tags;
  std::vector<std::vector<double>> least, flag;
  for (const Measured &m : runs) {
    const std::vector<double> &x = m.mesh.coords;
    if (x.empty()) continue;
    double lo = x[0], hi = x[0];
    for (std::size_t i = 0; i < x.size(); i += 3) {
      lo = std::min(lo, x[i]);
      hi = std::max(hi, x[i]);
    }
    // Moves the mesh's lowest x to shift. A first mesh spanning -1 to 1 gets dx = 1 and fills 0 to
    // 2, and the next starts at 2 * 1.25 + 0.001 = 2.501. The small constant separates meshes with
    // no extent along x.
    const double dx = shift - lo;
    shift += (hi - lo) * 1.25 + 1e-3;
    int top = 0;
    for (const ElementBlock &b : m.mesh.blocks) top = std::max(top, b.type->dim);
    // One entity of the highest dimension owns all nodes of the mesh; blocks of lower dimension
    // get entities of their own and refer to these nodes by tag, so no node is added twice.
    const int holder = gmsh::model::addDiscreteEntity(top);
    std::vector<std::size_t> node_tags(m.mesh.node_count());
    std::vector<double> coords = x;
    for (std::size_t i = 0; i < node_tags.size(); ++i) {
      node_tags[i] = next_node + i;
      coords[3 * i] += dx;
    }
    gmsh::model::mesh::addNodes(top, holder, node_tags, coords);
    for (std::size_t b = 0; b < m.mesh.blocks.size(); ++b) {
      const ElementBlock &block = m.mesh.blocks[b];
      const GmshOrder *order = gmsh_order_of(block.type->name);
      const int entity = block.type->dim == top ? holder
                                                : gmsh::model::addDiscreteEntity(block.type->dim);
      const std::size_t n = static_cast<std::size_t>(block.type->nodes);
      std::vector<std::size_t> element_tags(block.size()), element_nodes(block.nodes.size());
      for (std::size_t e = 0; e < block.size(); ++e) {
        element_tags[e] = next_element + e;
        for (std::size_t j = 0; j < n; ++j)
          element_nodes[e * n + static_cast<std::size_t>(order->library_from_gmsh[j])] =
              next_node + static_cast<std::size_t>(block.nodes[e * n + j]);
        // tags, least and flag grow together, one entry per element. This relies on rows[b]
        // belonging to blocks[b] and listing its elements in the same order, as measure() fills
        // them.
        tags.push_back(element_tags[e]);
        least.push_back({m.result.rows[b].element_min_det[e]});
        flag.push_back({static_cast<double>(m.result.rows[b].element_flag[e])});
      }
      gmsh::model::mesh::addElementsByType(entity, order->gmsh_type, element_tags, element_nodes);
      next_element += block.size();
    }
    next_node += node_tags.size();
  }
  const int det_view = gmsh::view::add("smallest Jacobian determinant");
  gmsh::view::addModelData(det_view, 0, model, "ElementData", tags, least);
  const int flag_view = gmsh::view::add("flag: non-positive determinant or flagged surface");
  gmsh::view::addModelData(flag_view, 0, model, "ElementData", tags, flag);
  try {
    // A .msh file carries the mesh once, ahead of the two views.
    const bool msh = ends_with(path, ".msh");
    gmsh::option::setNumber("PostProcessing.SaveMesh", msh ? 1 : 0);
    gmsh::view::write(det_view, path, false);
    gmsh::option::setNumber("PostProcessing.SaveMesh", 0);
    // Appends, so it must follow the first write, which starts the file afresh.
    gmsh::view::write(flag_view, path, true);
  } catch (...) {
    throw InputError("cannot write '" + path + "': " + last_gmsh_error());
  }
}

}  // namespace mesh_properties
