// The fifteen element routines of the library and what a caller needs to
// know to drive one from a table: its name, dimension and node count, the
// linear sibling, the face, edge and built-in point counts, and the run of
// built-in points that integrates the element. Tests, fuzz targets,
// benchmarks and the host programs read their element lists from here;
// the library itself does not (it exports only the routines).
#pragma once

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "zunvek_elem.h"

namespace zunvek::catalogue {

using ElementRoutine = zunvek_element_routine *;

// A run of built-in points of one routine: ipt first .. first + count - 1.
struct Rule {
  int first;
  int count;
  const char *name;
};

struct Element {
  const char *name;  // the routine's exported name, e.g. "ebhe20"
  ElementRoutine routine;
  int dim;     // natural coordinates
  int nodes;
  ElementRoutine linear;  // the corner-node sibling (the routine itself if linear)
  int faces;   // solids only
  int edges;   // 0 for the bars
  int points;  // rows of the built-in point table
  Rule rule;   // the built-in rule that integrates the element
};

// In the library's order: bars, triangles, quadrilaterals, then the solids
// by shape, lower order first. A function rather than a constant: on
// Windows the routines' addresses are known only once the DLL is loaded.
inline const std::array<Element, 15> &elements() {
  static const std::array<Element, 15> table = {{
      {"ebba2", ebba2, 1, 2, ebba2, 0, 0, 3, {2, 2, "2-point Gauss"}},
      {"ebba3", ebba3, 1, 3, ebba2, 0, 0, 6, {4, 3, "3-point Gauss"}},
      {"ebtr3", ebtr3, 2, 3, ebtr3, 0, 3, 10, {2, 3, "3-point"}},
      {"ebtr6", ebtr6, 2, 6, ebtr3, 0, 3, 17, {9, 6, "6-point"}},
      {"ebqu4", ebqu4, 2, 4, ebqu4, 0, 4, 17, {2, 4, "2x2 Gauss"}},
      {"ebqu8", ebqu8, 2, 8, ebqu4, 0, 4, 14, {6, 9, "3x3 Gauss"}},
      {"ebqu9", ebqu9, 2, 9, ebqu4, 0, 4, 14, {6, 9, "3x3 Gauss"}},
      {"ebte4", ebte4, 3, 4, ebte4, 4, 6, 11, {2, 4, "4-point"}},
      {"ebte10", ebte10, 3, 10, ebte4, 4, 6, 26, {6, 15, "15-point"}},
      {"ebwe6", ebwe6, 3, 6, ebwe6, 5, 9, 15, {4, 6, "3-point x 2 Gauss"}},
      {"ebwe15", ebwe15, 3, 15, ebwe6, 5, 9, 34, {17, 18, "6-point x 3 Gauss"}},
      {"ebpy5", ebpy5, 3, 5, ebpy5, 5, 8, 11, {2, 5, "5-point"}},
      {"ebpy13", ebpy13, 3, 13, ebpy5, 5, 8, 33, {2, 27, "27-point"}},
      {"ebhe8", ebhe8, 3, 8, ebhe8, 6, 12, 17, {2, 8, "2x2x2 Gauss"}},
      {"ebhe20", ebhe20, 3, 20, ebhe8, 6, 12, 50, {24, 27, "3x3x3 Gauss"}},
  }};
  return table;
}

// The entry of a routine; nullptr for a name or routine not in the table.
inline const Element *find(const char *name) {
  for (const Element &e : elements())
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}
inline const Element *find(ElementRoutine routine) {
  for (const Element &e : elements())
    if (e.routine == routine) return &e;
  return nullptr;
}

// The entry of a routine known to be in the table; a misspelt name stops
// the program that asked (a test, a fuzz target, a host's table) at once.
inline const Element &entry(const char *name) {
  const Element *e = find(name);
  if (e == nullptr) throw std::invalid_argument(std::string("no element routine ") + name);
  return *e;
}

}  // namespace zunvek::catalogue
