/*
 * Turns Gmsh models into Mesh objects, either from a mesh file or from shapes that Gmsh builds and
 * meshes itself. A file is first checked, then read in a child process that sends the mesh back as
 * a Packet, which the host unpacks; the generated shapes are meshed in the calling process. Both
 * ways end in mesh_from_model, which renumbers nodes and sorts elements into blocks by type. A
 * GmshSession must be alive around these calls, since they use Gmsh without initializing it.
 */
#include "gmsh_io.hpp"

#include <gmsh.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <unordered_map>

#include "contained_call.hpp"
#include "gmsh_node_order.hpp"
#include "input_error.hpp"
#include "input_file.hpp"
#include "msh_check.hpp"

namespace host_common {

std::string last_gmsh_error() {
  std::string error;
  gmsh::logger::getLastError(error);
  return error.empty() ? "Gmsh could not read it" : error;
}

namespace {

constexpr double kPi = 3.141592653589793;

// The current model's nodes and the elements of the given entities (all
// entities if none are given), element types merged over the entities.
Mesh mesh_from_model(const gmsh::vectorpair &entities = {}) {
  Mesh mesh;
  std::vector<std::size_t> node_tags;
  std::vector<double> coord, parametric;
  // Takes the nodes of the whole model, even when entities restricts the elements, so a node may
  // belong to no element of the mesh.
  gmsh::model::mesh::getNodes(node_tags, coord, parametric, -1, -1, false, false);
  std::unordered_map<std::size_t, int> index;
  static const char *const axis[] = {"x", "y", "z"};
  for (std::size_t i = 0; i < node_tags.size(); ++i) {
    // Gmsh's tags may have gaps, while the mesh counts nodes from 0 in the order received: tags
    // 10, 20, 30 become 0, 1, 2.
    index.emplace(node_tags[i], static_cast<int>(i));
    for (std::size_t c = 0; c < 3; ++c)
      if (!std::isfinite(coord[3 * i + c]))
        throw InputError("node " + std::to_string(node_tags[i]) + " has a non-finite coordinate (" +
                         axis[c] + " = " + std::to_string(coord[3 * i + c]) + ")");
  }
  mesh.coords = std::move(coord);
  mesh.node_tags = node_tags;

  std::vector<int> types;
  std::vector<std::vector<std::size_t>> element_tags, element_nodes;
  if (entities.empty()) {
    gmsh::model::mesh::getElements(types, element_tags, element_nodes);
  } else {
    for (const auto &[dim, tag] : entities) {
      std::vector<int> t;
      std::vector<std::vector<std::size_t>> et, en;
      gmsh::model::mesh::getElements(t, et, en, dim, tag);
      // The three lists stay parallel. A type found in several entities appears several times here
      // and is merged by the maps below.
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
      // One entry for each unsupported type, created with count 0; the line after the block adds
      // the elements of every list of that type.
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
    // The map holds an index and not a pointer, because push_back may move the blocks.
    auto [it, fresh] = block_of.try_emplace(types[t], mesh.blocks.size());
    if (fresh) {
      ElementBlock block;
      block.type = find_element_type(order->routine);
      mesh.blocks.push_back(std::move(block));
    }
    ElementBlock &block = mesh.blocks[it->second];
    const std::size_t n = static_cast<std::size_t>(order->nodes);
    for (std::size_t e = 0; e < element_tags[t].size(); ++e) {
      block.tags.push_back(element_tags[t][e]);
      for (std::size_t j = 0; j < n; ++j) {
        // Reads with the same table that write_gmsh_fields uses for writing: the library's node j
        // is found at place library_from_gmsh[j] of Gmsh's list.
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
    // The position in element_types(), so every block's type must point into that array.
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

// The element types Gmsh 4.8 reads from a mesh file: fixed node counts
// only (not its polygons, polyhedra or enriched elements), and not the
// types it names but has no element for (those with one node, the
// serendipity hexahedra above 32 nodes and the pyramids of 21 to 69 nodes).
std::optional<GmshElementShape> gmsh_element_shape(int type) {
  // Ranges include both ends, so type 33 is accepted while 34 and 35 are not.
  static constexpr std::pair<int, int> kRead[] = {{1, 33},  {36, 66},   {71, 75},  {79, 83},
                                                  {92, 99}, {118, 124}, {137, 137}};
  if (std::none_of(std::begin(kRead), std::end(kRead), [&](const std::pair<int, int> &r) {
        return type >= r.first && type <= r.second;
      }))
    return std::nullopt;
  std::string name;
  int dim = 0, degree = 0, nodes = 0, primary = 0;
  std::vector<double> local;
  try {
    // Asked only for types within the ranges. If Gmsh throws all the same, the type counts as one
    // it does not read.
    gmsh::model::mesh::getElementProperties(type, name, dim, degree, nodes, local, primary);
  } catch (...) {
    return std::nullopt;
  }
  if (nodes < 1) return std::nullopt;
  return GmshElementShape{dim, nodes};
}

// A mesh passed from the process that read it, in its memory layout.
class Packet {
 public:
  std::string bytes;
  std::size_t at = 0;

  template <typename T>
  void put(const T &v) {
    // Copies raw bytes, so T must be trivially copyable and hold no pointer that the receiver
    // would follow. Strings and vectors have overloads that send their length first; a C string
    // must be wrapped in std::string, or the pointer itself would be packed.
    bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
  }
  template <typename T>
  void put(const std::vector<T> &v) {
    put(v.size());
    bytes.append(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T));
  }
  void put(const std::string &s) {
    put(s.size());
    bytes.append(s);
  }

  template <typename T>
  void get(T &v) {
    take(&v, sizeof v);
  }
  template <typename T>
  void get(std::vector<T> &v) {
    std::size_t n = 0;
    get(n);
    // Compared by division, since n * sizeof(T) could wrap around: with a 64-bit size, 2^61
    // doubles would come out as 0 bytes. The test also comes before resize, so a wrong length
    // cannot ask for a huge allocation.
    if (n > (bytes.size() - at) / sizeof(T)) throw std::length_error("short packet");
    v.resize(n);
    take(v.data(), n * sizeof(T));
  }
  void get(std::string &s) {
    std::size_t n = 0;
    get(n);
    if (n > bytes.size() - at) throw std::length_error("short packet");
    s = bytes.substr(at, n);
    at += n;
  }

 private:
  void take(void *to, std::size_t n) {
    if (n > bytes.size() - at) throw std::length_error("short packet");
    std::memcpy(to, bytes.data() + at, n);
    at += n;
  }
};

// unpack must read the same fields in the same order, as nothing in the bytes marks them. Name,
// geometry and description are not sent; read_gmsh_file sets them afterwards.
void pack(Packet &p, const Mesh &mesh) {
  p.put(mesh.coords);
  p.put(mesh.node_tags);
  p.put(mesh.blocks.size());
  for (const ElementBlock &b : mesh.blocks) {
    // The type travels as its index in element_types(); unpack looks it up with at(), which throws
    // std::out_of_range for an index beyond the table.
    p.put(static_cast<std::size_t>(b.type - element_types().data()));
    p.put(b.nodes);
    p.put(b.tags);
  }
  p.put(mesh.skipped.size());
  for (const Skipped &k : mesh.skipped) {
    p.put(k.kind);
    p.put(k.reason);
    p.put(k.count);
  }
}

Mesh unpack(Packet &p) {
  Mesh mesh;
  p.get(mesh.coords);
  p.get(mesh.node_tags);
  std::size_t n = 0;
  p.get(n);
  for (std::size_t i = 0; i < n; ++i) {
    ElementBlock b;
    std::size_t type = 0;
    p.get(type);
    b.type = &element_types().at(type);
    p.get(b.nodes);
    p.get(b.tags);
    mesh.blocks.push_back(std::move(b));
  }
  p.get(n);
  for (std::size_t i = 0; i < n; ++i) {
    Skipped k;
    p.get(k.kind);
    p.get(k.reason);
    p.get(k.count);
    mesh.skipped.push_back(std::move(k));
  }
  return mesh;
}

// What the reading process sends: the mesh, or why there is none.
std::string read_in_this_process(const InputFile &file) {
  // The first byte tells what follows: 'M' a packed mesh, 'E' an error message, 'O' nothing, for
  // lack of memory.
  Packet p;
  try {
    gmsh::clear();
    gmsh::logger::start();
    bool failed = false;
    try {
      // The very file checked, whatever has become of its name since
      // (by its name only where /proc is not mounted).
      const std::string same = "/proc/self/fd/" + std::to_string(file.fd());
      gmsh::open(::access(same.c_str(), R_OK) == 0 ? same : file.path());
    } catch (...) {
      failed = true;
    }
    std::vector<std::string> log;
    gmsh::logger::get(log);
    gmsh::logger::stop();
    // A read that returns normally still counts as failed if Gmsh logged an error on the way. The
    // logger therefore starts before the file is opened, and its messages are fetched before it
    // stops.
    for (const std::string &l : log) failed = failed || l.rfind("Error", 0) == 0;
    if (failed) {
      p.put('E');
      p.put(last_gmsh_error());
      return p.bytes;
    }
    const Mesh mesh = mesh_from_model();
    p.put('M');
    pack(p, mesh);
  } catch (const std::bad_alloc &) {
    // Not the file's fault: the host reports it as its own.
    p = Packet();
    p.put('O');
  } catch (const std::exception &e) {
    // Starts afresh, because the packet may already hold 'M' and part of a mesh, and the kind must
    // be the first byte.
    p = Packet();
    p.put('E');
    p.put(std::string(e.what()));
  }
  return p.bytes;
}

// Gmsh reads the file in a child process, so that a fault of its reader
// ends that process only; the mesh comes back through a pipe.
Mesh read_contained(const InputFile &file) {
  const std::string malformed = "malformed mesh file '" + file.path() + "': ";
  ContainedResult read = run_contained([&] { return read_in_this_process(file); });
  // The child ended without delivering a result, and the file is blamed for it.
  if (!read.completed) throw InputError(malformed + "Gmsh's reader " + read.fault + " on it");
  Packet p;
  p.bytes = std::move(read.output);
  try {
    char kind = 0;
    p.get(kind);
    // Not caught by the handlers below, so it reaches the caller as a memory failure and not as a
    // malformed file.
    if (kind == 'O') throw std::bad_alloc();
    if (kind == 'E') {
      std::string message;
      p.get(message);
      // Gmsh names the descriptor it was given; the user knows the path.
      const std::string descriptor = "/proc/self/fd/" + std::to_string(file.fd());
      // The search resumes after the inserted path, so a path that itself contains the
      // descriptor's name cannot make the loop endless.
      for (std::size_t at = message.find(descriptor); at != std::string::npos;
           at = message.find(descriptor, at + file.path().size()))
        message.replace(at, descriptor.size(), file.path());
      throw InputError(malformed + message);
    }
    return unpack(p);
  } catch (const std::length_error &) {
    throw InputError(malformed + "Gmsh's reader passed back a short result");
  } catch (const std::out_of_range &) {
    throw InputError(malformed + "Gmsh's reader passed back an element type it does not have");
  }
}

}  // namespace

GmshSession::GmshSession() {
  // The last argument keeps Gmsh from reading its configuration files, so a user's own settings do
  // not change the results.
  gmsh::initialize(0, nullptr, false);
  gmsh::option::setNumber("General.Terminal", 0);
  // Level 1 still lets errors through, and read_in_this_process needs them in the log; level 0
  // would not.
  gmsh::option::setNumber("General.Verbosity", 1);
}

GmshSession::~GmshSession() { gmsh::finalize(); }

Mesh read_gmsh_file(const std::string &path) {
  // Opened once and kept until the mesh is read, so the header test, the check and the reader all
  // work on the same open file.
  const InputFile file(path, "mesh file");
  // The header within a bounded prefix: a file of one endless line is
  // refused as soon as as the prefix shows it is not a mesh.
  const std::string head = file.prefix(4096);
  // Leading blanks and line ends are allowed, but the keyword must begin within the prefix; a
  // prefix of blanks alone is refused.
  const std::size_t text = head.find_first_not_of(" \t\r\n");
  if (text == std::string::npos || head.compare(text, 11, "$MeshFormat") != 0)
    throw InputError("'" + path + "' is not a Gmsh mesh file (it does not begin with $MeshFormat)");
  check_msh_file(file, gmsh_element_shape);

  Mesh mesh = read_contained(file);
  mesh.name = base_name(path);
  mesh.geometry = "mesh file " + path;
  mesh.description = std::to_string(mesh.node_count()) + " nodes";
  // A file with only points, lines or unsupported types reads without error but leaves nothing to
  // measure.
  if (mesh.blocks.empty())
    throw InputError("'" + path + "' holds no solid or surface elements the library has");
  return mesh;
}

// Returns four meshes: sphere and cylinder in first order, then both in second order. Each model
// is built again from nothing, so no mesh depends on the one before.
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
        const int half = gmsh::model::occ::addRectangle(-radius, 0, 0, 2 * radius, radius);
        gmsh::vectorpair upper, lower, halves, extruded;
        std::vector<gmsh::vectorpair> map;
        // The disk and the rectangle are kept here because the cut below needs both; the cut then
        // removes them.
        gmsh::model::occ::intersect({{2, disk}}, {{2, half}}, upper, map, -1, false, false);
        gmsh::model::occ::cut({{2, disk}}, {{2, half}}, lower, map, -1, true, true);
        // Makes the two halves share the diameter as one edge, so that their meshes meet node to
        // node.
        gmsh::model::occ::fragment(upper, lower, halves, map);
        // Eight layers, each 0.25 high. The recombine flag makes wedges above triangles and
        // hexahedra above quadrilaterals.
        gmsh::model::occ::extrude(halves, 0, 0, height, extruded, {8}, {}, true);
        gmsh::model::occ::synchronize();
        for (const auto &[dim, tag] : halves) {
          double x = 0, y = 0, z = 0;
          gmsh::model::occ::getCenterOfMass(dim, tag, x, y, z);
          // Tags do not tell which half is which after the fragment, but the centre of mass does:
          // y is about 0.42 for the upper half and -0.42 for the lower.
          if (y > 0) gmsh::model::mesh::setRecombine(dim, tag);
        }
        gmsh::option::setNumber("Mesh.MeshSizeMax", 0.3);
        exact.volume = kPi * radius * radius * height;
        exact.area = 2.0 * kPi * radius * (radius + height);
        exact.centroid = exact.surface_centroid = std::array<double, 3>{0, 0, height / 2};
      }
      exact.length = radius;
      gmsh::model::mesh::generate(3);
      if (order == 2) {
        // Set before setOrder, so that edges get mid nodes but faces and interiors get none:
        // 20-node and not 27-node hexahedra.
        gmsh::option::setNumber("Mesh.SecondOrderIncomplete", 1);
        gmsh::model::mesh::setOrder(2);
      }
      // The solids and their outer boundary: not the surface between the
      // cylinder's halves.
      gmsh::vectorpair entities, boundary;
      gmsh::model::getEntities(entities, 3);
      // The combined flag drops the surface shared by both halves, which would otherwise add to
      // the area. The tags are asked for unsigned, as mesh_from_model uses them to look up
      // entities.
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
  // Options outlive gmsh::clear, so this one is put back for later use of the session.
  gmsh::option::setNumber("Mesh.SecondOrderIncomplete", 0);
  return out;
}

}  // namespace host_common
