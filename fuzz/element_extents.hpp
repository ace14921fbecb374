// The element routines as a caller sees them: for each one, the topology
// and option set that decide how much of res a call may touch. From these,
// result_bytes() gives the exact size of the result array a caller must
// provide for one set of arguments: the ldres*ncol entries where the
// routine zeroes, otherwise the last row and column it writes at ldres, the
// integers of options 5 and 6, and the consecutive values of option 7.
#pragma once

#include <algorithm>
#include <cstddef>

#include "catalogue/element_catalogue.hpp"
#include "zunvek_elem.h"

namespace zunvek::fuzz {

enum class Shape { kBar, kSurface, kSolid };

struct ElementInfo {
  const catalogue::Element *element;  // name, routine, dimension, nodes, faces, edges
  Shape shape;
  // Options the routine answers, bit k for option k.
  unsigned options;
  // Surfaces and solids: the largest node number in each row of the edge
  // table.
  int edge_max[12];
  // Solids: the face-table row length, each face's node count (its
  // routine's nodes) and the largest node number in its row.
  int face_row;
  int face_nodes[6];
  int face_max[6];
  // Columns written by options 1, 2 (and 7 where answered as 1) on the
  // element for a given ncol: the nodes plus any extra functions.
  int (*columns)(int ncol);
  // Option 6: the number of integers, or -1 for ncol of them.
  int flag_ints;
  // Option 4: columns written, 0 when not answered.
  int extrap_columns;
  // Quadratic routines: the linear sibling that answers option 7.
  const ElementInfo *linear;
  // Option 3 writes the element's own nodes whatever the selector (ebte4,
  // ebpy5).
  bool own_nodes_always = false;
  // Option 7 is the constant function 1.0 (ebte4).
  bool lower_is_constant = false;
  // Options 1 and 2 on the element zero ldres*ncol entries at the apex
  // (ebpy13).
  bool zeroes_at_apex = false;

  int edges() const { return element->edges; }
  int faces() const { return element->faces; }
  bool quadratic() const { return element->linear != element->routine; }
};

inline std::size_t count_of(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// Entries touched by writing rows 1..rows of columns 1..cols at leading
// dimension ld: one past the last offset.
inline std::size_t written(int rows, int cols, int ld) {
  if (rows < 1 || cols < 1) return 0;
  const long long last = (rows - 1) + static_cast<long long>(cols - 1) * ld;
  return static_cast<std::size_t>(last + 1);
}

// The ldres*ncol entries a routine zeroes.
inline std::size_t zeroed(int ldres, int ncol) {
  const long long n = static_cast<long long>(ldres) * ncol;
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

inline bool answers(const ElementInfo &e, int option) {
  return option >= 1 && option <= 7 && ((e.options >> option) & 1u) != 0;
}

struct Extent {
  std::size_t doubles = 0;
  std::size_t ints = 0;
  std::size_t bytes() const { return std::max(doubles * 8, ints * 4); }
};

// Bars: row 1 of their nodes; ebba3's option 7 two consecutive values.
inline Extent bar_extent(const ElementInfo &e, int iopt, int ldres) {
  Extent x;
  if (!answers(e, iopt)) return x;
  x.doubles = iopt == EBOPT_LOWER ? 2 : written(1, e.element->nodes, ldres);
  return x;
}

// Triangles and quadrilaterals. An edge number outside the table makes the
// options evaluated on an edge return at once.
inline Extent surface_extent(const ElementInfo &e, int iopt, int iface, int ncol,
                             int ldres) {
  Extent x;
  if (!answers(e, iopt)) return x;
  const bool edge = iface < 0;
  const bool edge_in_table = edge && iface >= -e.edges();
  const std::size_t z = zeroed(ldres, ncol);
  auto on_edge = [&]() -> std::size_t {
    if (!edge_in_table) return 0;
    return std::max(z, written(1, e.edge_max[-iface - 1], ldres));
  };
  const bool is_quad = e.edges() == 4;
  switch (iopt) {
    case EBOPT_SHAPE:
      x.doubles = edge ? on_edge() : written(1, e.columns(ncol), ldres);
      break;
    case EBOPT_DERIV:
      x.doubles = edge ? on_edge() : std::max(z, written(2, e.columns(ncol), ldres));
      break;
    case EBOPT_NODES:
      x.doubles = std::max(z, written(2, e.element->nodes, ldres));
      break;
    case EBOPT_FLAGS:
      x.ints = e.flag_ints < 0 ? count_of(ncol) : static_cast<std::size_t>(e.flag_ints);
      break;
    case EBOPT_LOWER:
      if (!is_quad) {
        // ebtr3: the constant 1.0; ebtr6: ebtr3's three values.
        x.doubles = e.quadratic() ? 3 : 1;
      } else if (e.linear != nullptr) {
        // ebqu8: ebqu4's option 1 at leading dimension 1, extras included.
        x.doubles = static_cast<std::size_t>(e.linear->columns(ncol));
      } else {
        // ebqu4, ebqu9: as option 1, an edge included.
        x.doubles = edge ? on_edge() : written(1, e.columns(ncol), ldres);
      }
      break;
    default:
      break;
  }
  return x;
}

// Solids, for a face/edge selector already in range. With a face or an
// edge selected, ldres*ncol entries are zeroed for every option.
// at_apex: the evaluation point (xi as given, ipt 0) lies within 1e-06 of
// zeta = 1.
inline Extent solid_extent(const ElementInfo &e, int iopt, int iface, int ncol,
                           int ldres, bool at_apex) {
  Extent x;
  const bool apex_zeroing = e.zeroes_at_apex && at_apex && iface == 0 &&
                            (iopt == EBOPT_SHAPE || iopt == EBOPT_DERIV);
  const std::size_t z = iface != 0 || apex_zeroing ? zeroed(ldres, ncol) : 0;
  x.doubles = z;
  if (!answers(e, iopt)) return x;
  const int face = iface > 0 ? iface : 0;
  const int edge = iface < 0 ? -iface : 0;
  // Options 1 and 2 (and 7 where answered as 1): the element's columns, or
  // the columns of the face's or edge's nodes.
  auto evaluated = [&](int rows_element, int rows_face) -> std::size_t {
    if (face != 0) return written(rows_face, e.face_max[face - 1], ldres);
    if (edge != 0) return written(1, e.edge_max[edge - 1], ldres);
    return written(rows_element, e.columns(ncol), ldres);
  };
  std::size_t d = 0;
  switch (iopt) {
    case EBOPT_SHAPE:
      d = evaluated(1, 1);
      break;
    case EBOPT_DERIV:
      d = evaluated(3, 2);
      break;
    case EBOPT_NODES:
      if (e.own_nodes_always) {
        d = written(3, e.element->nodes, ldres);
      } else if (face != 0) {
        d = static_cast<std::size_t>(2 * e.face_nodes[face - 1]);  // ld 2
      } else if (edge == 0) {
        d = written(3, e.element->nodes, ldres);
      }
      break;
    case EBOPT_EXTRAP:
      d = written(1, e.extrap_columns, ldres);
      break;
    case EBOPT_FACES:
      if (ldres == 2) x.ints = static_cast<std::size_t>(e.faces() * e.face_row);
      break;
    case EBOPT_FLAGS:
      x.ints = e.flag_ints < 0 ? count_of(ncol) : static_cast<std::size_t>(e.flag_ints);
      break;
    case EBOPT_LOWER:
      if (e.linear != nullptr) {
        // The linear sibling's option 1 at leading dimension 1, with the
        // caller's iface and ncol: it zeroes ncol entries for a face or an
        // edge itself.
        const ElementInfo &l = *e.linear;
        if (face != 0) {
          d = std::max(zeroed(1, ncol), written(1, l.face_max[face - 1], 1));
        } else if (edge != 0) {
          d = std::max(zeroed(1, ncol), written(1, l.edge_max[edge - 1], 1));
        } else {
          d = written(1, l.columns(ncol), 1);
        }
      } else if (e.lower_is_constant) {
        d = 1;
      } else {
        d = evaluated(1, 1);
      }
      break;
    default:
      break;
  }
  x.doubles = std::max(x.doubles, d);
  return x;
}

}  // namespace zunvek::fuzz
