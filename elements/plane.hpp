// Edges and tables of the 2D element routines, written once for the
// triangles and the quadrilaterals: the guard on the edge number, the
// delegation of an edge to the bar routine, and the writing of a per-node
// table of two values into a zeroed result. A 2D routine keeps only its
// own tables and formulas.
#pragma once

#include <climits>
#include <cstddef>

#include "elements/protocol.hpp"

namespace zunvek::elements {

// Row `number` (1-based) of a face or edge table, or nullptr when the number
// lies outside the table: then the routine stops with status 1 rather than
// index past it.
template <std::size_t Rows, std::size_t Len>
const int *table_row(const int (&table)[Rows][Len], int number) noexcept {
  if (number < 1 || number > static_cast<int>(Rows)) return nullptr;
  return table[number - 1];
}

// The edge number that a negative face/edge selector -k stands for. The
// most negative int has no positive counterpart; it maps to 0, which no
// table holds, so table_row() turns it away like any other stray number.
inline int edge_number(int iface) noexcept {
  return iface == INT_MIN ? 0 : -iface;
}

// An edge of a 2D routine (options 1 and 2, and option 7 where a routine
// hands it on): zero ldres*ncol entries, evaluate the bar routine with
// leading dimension 1 and scatter its values into row 1 of the edge's nodes.
template <std::size_t Rows, std::size_t Len>
int evaluate_2d_edge(Routine bar, const int (&edges)[Rows][Len], int edge,
                     const Call &c) noexcept {
  const int *nodes = table_row(edges, edge);
  if (nodes == nullptr) return kAbort;
  c.zero_result();
  return delegate(LowerCall{bar, 0, 2, 1, 1}, nodes, static_cast<int>(Len),
                  c);
}

// The edge -iface of the element (options 1 and 2, and option 7 where a
// routine hands it on), through the bar routine.
template <std::size_t Rows, std::size_t Len>
int evaluate_edge(Routine bar, const int (&edges)[Rows][Len],
                  const Call &c) noexcept {
  return evaluate_2d_edge(bar, edges, edge_number(*c.iface), c);
}

// Zeroes ldres*ncol entries, then writes the first `count` rows of a
// per-node table of two values (node coordinates, constant derivatives)
// into rows 1 and 2 of res.
template <std::size_t N>
void write_two_rows(const double (&table)[N][2], int count,
                    const Call &c) noexcept {
  c.zero_result();
  write_columns(table, count, c);
}

template <std::size_t N>
void write_two_rows(const double (&table)[N][2], const Call &c) noexcept {
  write_two_rows(table, static_cast<int>(N), c);
}

}  // namespace zunvek::elements
