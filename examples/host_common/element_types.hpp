// The element types the host measures: the library's routine of each type,
// its linear sibling, the built-in rule the host integrates with, and the
// face rules used on the boundary of the solids.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "zunvek_elem.h"

namespace host_common {

using zunvek::catalogue::ElementRoutine;

enum class Shape { triangle, quadrilateral, tetrahedron, wedge, pyramid, hexahedron };

// A run of built-in points of one routine: ipt first .. first + count - 1.
using zunvek::catalogue::Rule;

struct ElementType {
  const char *name;    // the library routine, e.g. "ebhe20"
  const char *label;   // e.g. "20-node hexahedron"
  ElementRoutine routine;
  ElementRoutine linear;  // the linear sibling (the routine itself if linear)
  Shape shape;
  int dim;
  int nodes;
  int corners;
  int order;
  Rule rule;                // integrates the element
  Rule triangle_face_rule;  // points of the triangle routine on a face
  Rule quadrilateral_face_rule;
};

// The thirteen types with a volume or an area: eight solids, then five
// surfaces.
const std::array<ElementType, 13> &element_types();
// nullptr when there is no such type.
const ElementType *find_element_type(const std::string &name);

// One face of a solid: its nodes (element-local, 0-based) in the order of
// the face routine, corners first.
struct Face {
  std::vector<int> nodes;
  int corners;  // 3 or 4
};

// Natural coordinates of the nodes, faces and built-in points, as the
// library answers them.
struct Topology {
  std::vector<std::array<double, 3>> natural;  // per node
  std::vector<Face> faces;                     // solids only, face k at k-1
};

// One built-in point with what every element of a block shares there.
struct PointData {
  std::array<double, 3> xi;
  double weight;
  std::vector<double> dnat;  // (ldres, nodes): ldres 3 solids, 2 surfaces and faces
  std::vector<double> shp;   // nodes, consecutive
};

// Failure of a library call: the routine and the message it reported.
struct LibraryError {
  std::string what;
};

Topology topology(const ElementType &type);
// Volume or area of the reference element of a shape.
double reference_measure(Shape shape);
// The points of the element's rule (iface 0) or of face iface's rule.
std::vector<PointData> rule_points(const ElementType &type, int iface = 0);
// Values of the linear sibling's functions at natural point xi (corners).
std::vector<double> linear_functions(const ElementType &type,
                                     const std::array<double, 3> &xi);
// Natural derivatives (ldres 3 for solids, 2 for surfaces) of the type's
// functions at natural point xi.
std::vector<double> derivatives_at(const ElementType &type, const std::array<double, 3> &xi);

}  // namespace host_common
