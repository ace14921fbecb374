// Triangles: the 3-node and the 6-node triangle on the unit triangle
// xi >= 0, eta >= 0, xi + eta <= 1, with the third area coordinate
// L = (1 - xi) - eta formed in that order. Options 1 and 2 on an edge
// (iface -1, -2, -3) are answered by the bar of the same order and
// scattered into the edge's columns; every other option ignores iface.
//
// What these routines leave open is settled safely:
//  - a point number outside the triangle's table is ignored without a
//    message (xi and wgt keep their values), as callers expect;
//  - an edge number below -3 (options 1 and 2) makes the routine return 1
//    at once, writing nothing and reporting nothing, rather than index past
//    the edge table.
#include "elements/plane.hpp"

namespace zunvek::elements {
namespace {

// The 1-point and the 3-point rule, then sampling points of weight 0: three
// just inside the edge midpoints, then the three midpoints.
constexpr Point<2> kTri3Points[] = {
    {{0.3333333333333333, 0.3333333333333333}, 0.5},
    {{0.16666666666666666, 0.16666666666666666}, 0.16666666666666666},
    {{0.6666666666666666, 0.16666666666666666}, 0.16666666666666666},
    {{0.16666666666666666, 0.6666666666666666}, 0.16666666666666666},
    {{0.49, 0.02}, 0.0},
    {{0.02, 0.49}, 0.0},
    {{0.49, 0.49}, 0.0},
    {{0.5, 0.0}, 0.0},
    {{0.5, 0.5}, 0.0},
    {{0.0, 0.5}, 0.0},
};

// The 1-point and 3-point rules as above, the 4-point rule (negative centre
// weight), the 6-point rule held to the 15-digit decimals shown, then the
// edge midpoints. Weights are for the reference triangle of area 0.5.
constexpr Point<2> kTri6Points[] = {
    {{0.3333333333333333, 0.3333333333333333}, 0.5},
    {{0.16666666666666666, 0.16666666666666666}, 0.16666666666666666},
    {{0.6666666666666666, 0.16666666666666666}, 0.16666666666666666},
    {{0.16666666666666666, 0.6666666666666666}, 0.16666666666666666},
    {{0.3333333333333333, 0.3333333333333333}, -0.28125},
    {{0.2, 0.2}, 0.2604166666666667},
    {{0.6, 0.2}, 0.2604166666666667},
    {{0.2, 0.6}, 0.2604166666666667},
    {{0.445948490915965, 0.445948490915965}, 0.111690794839005},
    {{0.10810301816807, 0.445948490915965}, 0.111690794839005},
    {{0.445948490915965, 0.10810301816807}, 0.111690794839005},
    {{0.091576213509771, 0.091576213509771}, 0.054975871827661},
    {{0.816847572980458, 0.091576213509771}, 0.054975871827661},
    {{0.091576213509771, 0.816847572980458}, 0.054975871827661},
    {{0.5, 0.0}, 0.0},
    {{0.5, 0.5}, 0.0},
    {{0.0, 0.5}, 0.0},
};

// Natural coordinates of the nodes: the corners, then (6-node only) the
// middles of edges 1-2, 2-3 and 3-1.
constexpr double kTriNodes[6][2] = {
    {0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0},
    {0.5, 0.0}, {0.5, 0.5}, {0.0, 0.5},
};

// Edge rows in the bar's node order: end at -1, end at +1, then the middle.
constexpr int kTri3EdgeTable[3][2] = {{1, 2}, {2, 3}, {3, 1}};
constexpr int kTri6EdgeTable[3][3] = {{1, 2, 4}, {2, 3, 5}, {3, 1, 6}};

// d/dxi and d/deta of the 3-node functions, one row per node.
constexpr double kTri3Derivatives[3][2] = {{-1.0, -1.0}, {1.0, 0.0}, {0.0, 1.0}};

// Option 6 of the 6-node triangle: six zeros, moved as three 8-byte words.
alignas(8) constexpr int kTri6Flags[6] = {0, 0, 0, 0, 0, 0};

// Only options 1 and 2 are evaluated on an edge.
bool edge_selected(const Call &c) noexcept {
  return *c.iface < 0 && (*c.iopt == EBOPT_SHAPE || *c.iopt == EBOPT_DERIV);
}

}  // namespace
}  // namespace zunvek::elements

using namespace zunvek;
using namespace zunvek::elements;

extern "C" int ebtr3(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  // On an edge the point number belongs to the bar's table.
  if (*iface >= 0 && !look_up_point(kTri3Points, PointRange::kIgnored, c)) {
    return kAbort;
  }
  if (edge_selected(c)) {
    return evaluate_edge(ebba2, kTri3EdgeTable, c);
  }
  switch (*iopt) {
    case EBOPT_SHAPE: {
      const double x = xi[0];
      const double y = xi[1];
      c.at(1, 1) = (1.0 - x) - y;
      c.at(1, 2) = x;
      c.at(1, 3) = y;
      return kDone;
    }
    case EBOPT_DERIV:
      write_two_rows(kTri3Derivatives, 3, c);
      return kDone;
    case EBOPT_NODES:
      write_two_rows(kTriNodes, 3, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::zero_ints(c.ints(), *ncol);
      return kDone;
    case EBOPT_LOWER:
      res[0] = 1.0;
      return kDone;
    default:
      return reject_option(iopt, kInvalidOptionValue, errctx);
  }
}

extern "C" int ebtr6(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (*iface >= 0 && !look_up_point(kTri6Points, PointRange::kIgnored, c)) {
    return kAbort;
  }
  if (edge_selected(c)) {
    return evaluate_edge(ebba3, kTri6EdgeTable, c);
  }
  switch (*iopt) {
    case EBOPT_SHAPE: {
      const double x = xi[0];
      const double y = xi[1];
      const double l = (1.0 - x) - y;
      // 0 - (...) rather than a negation: a zero value is +0.0.
      c.at(1, 1) = 0.0 - (1.0 - l * 2.0) * l;
      c.at(1, 2) = 0.0 - (1.0 - x * 2.0) * x;
      c.at(1, 3) = 0.0 - (1.0 - y * 2.0) * y;
      c.at(1, 4) = x * l * 4.0;
      c.at(1, 5) = x * 4.0 * y;
      c.at(1, 6) = l * 4.0 * y;
      return kDone;
    }
    case EBOPT_DERIV: {
      const double x = xi[0];
      const double y = xi[1];
      const double l = (1.0 - x) - y;
      const double a = 1.0 - l * 4.0;
      c.zero_result();
      c.at(1, 1) = a;
      c.at(2, 1) = a;
      c.at(1, 2) = x * 4.0 - 1.0;
      c.at(2, 2) = 0.0;
      c.at(1, 3) = 0.0;
      c.at(2, 3) = y * 4.0 - 1.0;
      c.at(1, 4) = (l - x) * 4.0;
      c.at(2, 4) = x * -4.0;
      c.at(1, 5) = y * 4.0;
      c.at(2, 5) = x * 4.0;
      c.at(1, 6) = y * -4.0;
      c.at(2, 6) = (l - y) * 4.0;
      return kDone;
    }
    case EBOPT_NODES:
      write_two_rows(kTriNodes, 6, c);
      return kDone;
    case EBOPT_FLAGS:
      // Six integers whatever ncol is.
      kernel::copy_words(kTri6Flags, c.ints(), 3);
      return kDone;
    case EBOPT_LOWER: {
      // At the point already looked up (element), or at xi as given (edge
      // selector): the linear values land in res[0..2].
      int element = 0;
      int at_xi = 0;
      return sibling_shape(ebtr3, &element, &at_xi, c);
    }
    default:
      return reject_option(iopt, kInvalidOptionValue, errctx);
  }
}
