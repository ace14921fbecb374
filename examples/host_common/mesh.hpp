// A mesh as the host measures it: shared nodes and, per element type, the
// elements' nodes in the library's node order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "element_types.hpp"

namespace host_common {

struct ElementBlock {
  const ElementType *type = nullptr;
  std::vector<int> nodes;          // type->nodes per element, 0-based
  std::vector<std::size_t> tags;   // the file's element numbers, if any
  std::size_t size() const {
    return type ? nodes.size() / static_cast<std::size_t>(type->nodes) : 0;
  }
};

// Elements a mesh held that the host does not measure.
struct Skipped {
  std::string kind;    // e.g. "27-node hexahedron"
  std::string reason;  // e.g. "no library routine"
  std::size_t count = 0;
};

// What is known exactly about the geometry the mesh approximates.
struct Exact {
  std::optional<double> volume;                       // of the solid
  std::optional<std::array<double, 3>> centroid;      // of the solid
  std::optional<double> area;                         // of its boundary, or of the surface
  std::optional<std::array<double, 3>> surface_centroid;
  double length = 1.0;  // centroid errors are distances over this length
};

struct Mesh {
  std::string name;         // short, e.g. "sector-ebhe8"
  std::string geometry;     // what it approximates, shared by its variants
  std::string description;  // this mesh, in one line
  std::vector<double> coords;  // x, y, z per node
  std::vector<std::size_t> node_tags;  // the file's node numbers, if any
  std::vector<ElementBlock> blocks;
  std::vector<Skipped> skipped;
  std::optional<Exact> exact;
  std::size_t node_count() const { return coords.size() / 3; }
};

}  // namespace host_common
