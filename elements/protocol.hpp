// The element-routine protocol: the nine arguments as one value, the
// built-in point lookup, and the delegation of a face or an edge to the
// routine of lower dimension. Every element routine is written with these,
// so that a routine's file reads as its tables and its formulas.
#pragma once

#include <cstddef>

#include "calls/kernel.hpp"
#include "calls/messages.hpp"
#include "calls/report.hpp"
#include "calls/status.hpp"
#include "zunvek_elem.h"

namespace zunvek::elements {

// An element routine, as exported.
using Routine = int (*)(int *, int *, const int *, const int *, int *,
                        double *, double *, double *, void *) noexcept;

// The nine protocol arguments exactly as the caller passed them.
struct Call {
  int *iopt;
  int *iface;
  const int *ncol;
  const int *ldres;
  int *ipt;
  double *xi;
  double *wgt;
  double *res;
  void *errctx;

  // res(row, col), 1-based, leading dimension ldres.
  double &at(int row, int col) const noexcept {
    return res[static_cast<std::ptrdiff_t>(row - 1) +
               static_cast<std::ptrdiff_t>(col - 1) * *ldres];
  }
  int *ints() const noexcept { return reinterpret_cast<int *>(res); }

  // Zeroes the first ldres*ncol entries of res.
  void zero_result() const noexcept { kernel::zero(res, *ldres * *ncol); }
};

#define ZUNVEK_CALL \
  ::zunvek::elements::Call { iopt, iface, ncol, ldres, ipt, xi, wgt, res, errctx }

// ---------------------------------------------------------------------------
// Built-in points.

// One row of a built-in point table: natural coordinates, then the weight.
template <int Dim>
struct Point {
  double xi[Dim];
  double w;
};

// How a routine treats a point number beyond its table.
enum class PointRange {
  kReported,  // reported as "INVALID NUMBER OF POINT"; after "go on" the
              // value is re-read (the bars)
  kIgnored,   // left alone without a message: xi and wgt keep their values
  kUntested,  // the caller keeps it in range; if not, the routine stops with
              // status 1 rather than read outside the table
};

// Copies row *ipt of the table into xi and wgt when *ipt is not 0. Returns
// false when the routine must return 1 at once, having written nothing:
// the error routine aborted, or the number is outside the table after all.
template <int Dim, std::size_t N>
bool look_up_point(const Point<Dim> (&table)[N], PointRange range,
                   const Call &c) noexcept {
  if (*c.ipt == 0) return true;
  const int rows = static_cast<int>(N);
  switch (range) {
    case PointRange::kReported:
      if (!check_range(c.ipt, 1, rows, kInvalidPoint, c.errctx)) return false;
      break;
    case PointRange::kIgnored:
      if (*c.ipt < 1 || *c.ipt > rows) return true;
      break;
    case PointRange::kUntested:
      if (*c.ipt < 1 || *c.ipt > rows) return false;
      break;
  }
  const Point<Dim> &row = table[*c.ipt - 1];
  for (int k = 0; k < Dim; ++k) c.xi[k] = row.xi[k];
  *c.wgt = row.w;
  return true;
}

// Writes rows 1..Rows of the first `count` columns of res from a per-node
// table (node coordinates, constant derivatives), column after column.
template <std::size_t Rows, std::size_t N>
void write_columns(const double (&table)[N][Rows], int count,
                   const Call &c) noexcept {
  for (int j = 1; j <= count; ++j)
    for (int k = 1; k <= static_cast<int>(Rows); ++k)
      c.at(k, j) = table[j - 1][k - 1];
}

template <std::size_t Rows, std::size_t N>
void write_columns(const double (&table)[N][Rows], const Call &c) noexcept {
  write_columns(table, static_cast<int>(N), c);
}

// ---------------------------------------------------------------------------
// Faces and edges.

// How the lower routine is called for a face or an edge: its face selector
// (the 2D routines are called with 1, i.e. "the element", the bars with 0),
// the column count and leading dimension handed to it, and how many rows of
// its result are scattered (1 for values, 2 for derivatives on a face).
struct LowerCall {
  Routine routine;
  int iface;
  int ncol;
  int ldres;
  int rows;
};

// Largest local result of a lower routine: a 2 x 8 quadrilateral.
inline constexpr int kLowerResultSize = 16;

// Calls the lower routine with the caller's option, point number, xi, wgt
// and errctx into a local array, and scatters its first `lower.rows` rows
// into the columns nodes[0..count-1] of res. Zeroing res is the caller's
// business (the 2D and 3D routines zero at different moments). Entries the
// lower routine does not write scatter as zeros.
inline int delegate(const LowerCall &lower, const int *nodes, int count,
                    const Call &c) noexcept {
  double local[kLowerResultSize] = {};
  int iface = lower.iface;
  const int ncol = lower.ncol;
  const int ldres = lower.ldres;
  if (lower.routine(c.iopt, &iface, &ncol, &ldres, c.ipt, c.xi, c.wgt, local,
                    c.errctx) == kAbort) {
    return kAbort;
  }
  for (int k = 0; k < count; ++k) {
    for (int row = 1; row <= lower.rows; ++row) {
      c.at(row, nodes[k]) = local[(row - 1) + k * lower.ldres];
    }
  }
  return kDone;
}

// Option 7 of a quadratic routine: the linear sibling's option 1 with
// leading dimension 1, so its values land consecutively in res. The face
// selector and point number are the ones the quadratic routine hands on.
inline int sibling_shape(Routine linear, int *iface, int *ipt,
                         const Call &c) noexcept {
  int shape = EBOPT_SHAPE;
  const int consecutive = 1;
  return linear(&shape, iface, c.ncol, &consecutive, ipt, c.xi, c.wgt, c.res,
                c.errctx) == kAbort
             ? kAbort
             : kDone;
}

}  // namespace zunvek::elements
