/** \file
 * zunvek_elem.h - ZUNVekElemShared, element-level numerical routines for
 * finite-element solvers.
 *
 * Version: ZUNVEK_ELEM_VERSION_MAJOR, _MINOR, _PATCH and _STRING, from
 * zunvek_elem_version.h, which the build generates from the project version.
 * The shared libraries' SONAMEs carry the major version
 * (libZUNVekElemShared.so.1, libZUNVEKMathKernel.so.1); it changes only
 * when an argument list, a layout or a stated result changes.
 * Fortran hosts: module zunvek_elem (zunvek_elem.f90). CMake hosts:
 * find_package(ZUNVekElemShared CONFIG). Others: pkg-config
 * ZUNVekElemShared.
 *
 * Calling convention (every routine):
 *  - Plain C functions with fixed argument lists. Every argument is passed by
 *    address, scalars included, so Fortran hosts call them directly.
 *  - `int` is 32-bit, `double` IEEE-754 binary64. Arrays are column-major:
 *    with leading dimension ld, entry (i, j) (1-based) is at offset
 *    (i-1) + (j-1)*ld. Nodes, points, faces and edges are numbered from 1.
 *  - No routine keeps a pointer, keeps state, allocates (except ebcstd),
 *    starts threads or takes locks. Calls on disjoint arrays may run
 *    concurrently, as far as the kernel's routines allow.
 *  - No C++ exception ever leaves a routine.
 *  - Results follow the documented operand order bit for bit: the library
 *    is built without fused multiply-add and without fast-math, whatever the
 *    host's flags.
 *  - The library calls only its math kernel ZUNVEKMathKernel
 *    (zunvek_kernel.h), through the dynamic linker.
 *
 * Status: routines that can fail return an int, ZUNVEK_DONE (0) or
 * ZUNVEK_ABORT (1). The others return nothing and cannot fail: degenerate
 * geometry shows as zero determinants, zero vectors and flags.
 */
#ifndef ZUNVEK_ELEM_H
#define ZUNVEK_ELEM_H

#include <stdint.h>

#include "zunvek_elem_version.h"
#include "zunvek_kernel.h"

#if defined(_WIN32)
#  if defined(ZUNVEK_BUILDING_ELEM)
#    define ZUNVEK_ELEM_API __declspec(dllexport)
#  else
#    define ZUNVEK_ELEM_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
/** Marks the library's exports. */
#  define ZUNVEK_ELEM_API __attribute__((visibility("default")))
#else
#  define ZUNVEK_ELEM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** \defgroup elem_status Status values
 * @{ */
enum {
  ZUNVEK_DONE = 0, /**< the routine did its work */
  ZUNVEK_ABORT = 1 /**< the error routine asked to stop, a nested routine
                      returned 1, or (element routines) a value stayed out
                      of range after "go on" (see below) */
};

/** @} */

/** \defgroup elem_elements Element routines
 * ebba2 ebba3 ebtr3 ebtr6 ebqu4 ebqu8 ebqu9 ebte4 ebte10 ebwe6 ebwe15 ebpy5
 * ebpy13 ebhe8 ebhe20.
 *
 * All take the same nine arguments:
 *   iopt    option code (EBOPT_*).
 *   iface   0 = the element itself. 3D routines: k > 0 face k, -k edge k.
 *           2D routines: -k edge k, any value >= 0 the element. Bars: unread.
 *   ncol    columns of res; sizes the zeroing where a routine zeroes, and
 *           selects the extra functions of ebqu4, ebwe6 and ebhe8.
 *   ldres   leading dimension of res.
 *   ipt     0 = evaluate at xi; k >= 1 = row k of the routine's built-in
 *           point table (xi and wgt are overwritten with it). Option 5
 *           writes the number of nodes per face here.
 *   xi      natural coordinates (1, 2 or 3).
 *   wgt     weight of the built-in point; written only when ipt >= 1.
 *   res     result, res(k, j) at offset (k-1) + (j-1)*ldres: column j is
 *           node j, row k natural coordinate k. Options 5 and 6 write
 *           32-bit integers: pass an int array cast to double*.
 *   errctx  handed unread to ehrprog and to nested element routines.
 *
 * A routine writes nothing beyond what its option states; rows beyond those
 * an option fills are left alone unless it zeroes ldres*ncol entries first.
 *
 * Invalid arguments are reported through the kernel's ehrprog with the
 * address of the offending value and the routine's own message; an answer
 * of 1 makes the routine return 1 at once, anything else makes it go on (a
 * point or face/edge number is re-read: the handler may correct it).
 *
 * Safe rule (our choice where the routine's contract leaves it open): a
 * point number or face/edge number still out of range after the error
 * routine answered "go on", a point number beyond the table of a routine
 * that does not test it, and an edge number outside the table of a routine
 * that does not test it never cause a read outside a table: the routine
 * returns ZUNVEK_ABORT at once and writes nothing more.
 * @{ */
enum {
  EBOPT_SHAPE = 1,  /**< res(1, j) = N_j(xi) */
  EBOPT_DERIV = 2,  /**< res(k, j) = dN_j / dxi_k */
  EBOPT_NODES = 3,  /**< res(k, j) = natural coordinate k of node j */
  EBOPT_EXTRAP = 4, /**< Gauss-point interpolation (ebwe15, ebhe20 only) */
  EBOPT_FACES = 5,  /**< integer face-node table (3D routines only) */
  EBOPT_FLAGS = 6,  /**< integers, all zero (all but the bars) */
  EBOPT_LOWER = 7   /**< shape functions of the next lower interpolation */
};

/** The nine arguments of every element routine (above). */
#define ZUNVEK_ELEMENT_ARGS                                                  \
  int *iopt, int *iface, const int *ncol, const int *ldres, int *ipt,        \
      double *xi, double *wgt, double *res, void *errctx

/** The type every element routine has, for hosts that hold one in a table or
 * pass one on: `zunvek_element_routine *r = ebhe20;`. A typedef only: it adds
 * no symbol, and a C++ pointer of this type also holds the routines (their
 * noexcept converts away). */
typedef int zunvek_element_routine(ZUNVEK_ELEMENT_ARGS);

/** 2-node bar, xi in [-1, 1], nodes -1, +1. Options 1, 2, 3.
 * Points (ipt 1..3): the 1-point rule, then the 2-point Gauss rule.
 * Writes only res(1, 1..2). Point numbers outside 1..3 are reported
 * ("INVALID NUMBER OF POINT"); options other than 1..3 ("INVALID NUMBER OF
 * OPTION") write nothing.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebba2(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 3-node bar, nodes -1, +1, 0 (middle last). Options 1, 2, 3, 7.
 * Points (ipt 1..6): 1-point, 2-point and 3-point Gauss rules; the 3-point
 * values are the stored 15-digit decimals 0.774596669241483,
 * 0.555555555555556 and 0.888888888888889.
 * Writes only res(1, 1..3); option 7 writes ebba2's two values into res[0],
 * res[1], whatever ldres is.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebba3(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 3-node triangle on xi >= 0, eta >= 0, xi + eta <= 1, with
 * L = (1 - xi) - eta; nodes (0,0), (1,0), (0,1). Options 1, 2, 3, 6, 7.
 * iface >= 0 is the element; iface -1, -2, -3 selects edge 1-2, 2-3, 3-1.
 * Points (ipt 1..10, element only): 1-point rule, 3-point rule, then six
 * sampling points of weight 0 (three just inside the edge midpoints:
 * (0.49,0.02), (0.02,0.49), (0.49,0.49); then the midpoints of edges 1-2,
 * 2-3, 3-1). Any other ipt is ignored without a message: xi and wgt keep
 * their values.
 *  1  element: res(1, 1..3) = L, xi, eta; nothing else written or zeroed.
 *  2  element: zeroes ldres*ncol entries, then rows 1-2 of columns 1..3
 *     (-1,-1), (1,0), (0,1).
 *  1, 2 on edge e: zeroes ldres*ncol entries, evaluates ebba2 (ipt refers
 *     to ebba2's table, is tested there, and xi(1) is the edge coordinate,
 *     -1 at the first node of the edge, +1 at the second) and puts its two
 *     values into row 1 of the edge's node columns; row 2 stays zero.
 *  3  (any iface) zeroes ldres*ncol entries, then the node coordinates in
 *     rows 1-2.
 *  6  (any iface) ncol 32-bit integers set to 0.
 *  7  (any iface) res[0] = 1.0; nothing else.
 * Any other option: "INVALID OPTION VALUE", nothing written (after the
 * point lookup). An ebba2 abort is passed on. An edge number below -3
 * (options 1, 2) returns ZUNVEK_ABORT at once, unreported, writing nothing.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebtr3(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 6-node triangle: the corners of ebtr3, then the middles of edges 1-2, 2-3
 * and 3-1 at (0.5,0), (0.5,0.5), (0,0.5). Options 1, 2, 3, 6, 7; iface as in
 * ebtr3, edges evaluated by ebba3 (end, end, middle node).
 * Points (ipt 1..17, element only): 1-point and 3-point rules (as ebtr3),
 * the 4-point rule (centre weight -0.28125), the 6-point rule stored as the
 * 15-digit decimals 0.445948490915965, 0.10810301816807,
 * 0.091576213509771, 0.816847572980458 with weights 0.111690794839005 and
 * 0.054975871827661, then the three edge midpoints with weight 0. Weights
 * are for the reference area 0.5. Any other ipt is ignored silently.
 *  1  element: res(1, 1..6), nothing zeroed:
 *       0 - (1 - L*2)*L,  0 - (1 - xi*2)*xi,  0 - (1 - eta*2)*eta,
 *       xi*L*4,  xi*4*eta,  L*4*eta.
 *  2  element: zeroes ldres*ncol entries; with a = 1 - L*4, rows 1-2:
 *       (a, a), (xi*4 - 1, 0), (0, eta*4 - 1), ((L - xi)*4, xi*(-4)),
 *       (eta*4, xi*4), (eta*(-4), (L - eta)*4).
 *  1, 2 on edge e: as ebtr3, with ebba3's three values.
 *  3  (any iface) zeroes ldres*ncol entries, then six node coordinates.
 *  6  (any iface) six 32-bit zeros, whatever ncol is.
 *  7  (any iface) ebtr3's option 1 into res[0..2], consecutive whatever
 *     ldres is: at the looked-up point for the element, at xi as given for
 *     an edge selector. An ebtr3 abort is passed on.
 * Invalid options, aborts and edge numbers below -3 as in ebtr3.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebtr6(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/* Quadrilaterals ebqu4, ebqu8, ebqu9 on [-1, 1] x [-1, 1], xi = (xi, eta).
 * iface >= 0 is the element, iface -1..-4 edge 1..4, evaluated by ebba2
 * (ebqu4) or ebba3 (ebqu8, ebqu9) with ldres 1 and the caller's iopt, ipt
 * and xi: ldres*ncol entries of res are zeroed, then the bar's values go
 * into row 1 of the edge's columns (derivatives are along the edge, row 2
 * stays 0). ipt and xi(1) then refer to the bar's own table and coordinate.
 * Edges, as node numbers from the end at -1 to the end at +1, then middle:
 *   ebqu4: 1-2, 2-3, 3-4, 4-1;  ebqu8: 1-2-5, 2-3-6, 3-4-7, 4-1-8;
 *   ebqu9: 1-3-2, 3-5-4, 5-7-6, 7-1-8.
 *
 * These routines never call ehrprog themselves. Options 4, 5 and any code
 * they do not answer return ZUNVEK_DONE with nothing written (the point
 * lookup has already taken place). For an edge, the bar routine tests the
 * point number and may report; its abort is returned.
 *
 * Point numbers are not reported: with iface >= 0 a point number outside
 * the element's table (negative included) returns ZUNVEK_ABORT at once,
 * with nothing written, not even xi and wgt. An edge number below -4
 * returns ZUNVEK_ABORT with nothing written for the options evaluated on an
 * edge (options 3 and 6 do not read iface, nor does option 7 of ebqu8).
 *
 * Points (ipt), with g = 0.5773502691896258, s = 0.7745966692414834:
 *   1: (0, 0), weight 4;  2..5: 2 x 2 Gauss rule (-g,-g) (g,-g) (g,g)
 *   (-g,g), weight 1. Further rows are per routine below. */

/** 4-node bilinear quadrilateral, nodes (-1,-1) (1,-1) (1,1) (-1,1).
 * Options 1, 2, 3, 6, 7.
 *  1, 7  res(1, 1..4) = (1 + xi_j*xi)*0.25*(1 + eta_j*eta); nothing is
 *        zeroed. With u = 1 - xi*xi, v = 1 - eta*eta, ncol adds:
 *          5: res(1,5) = u*v;   6: res(1,5) = u, res(1,6) = v;
 *          8: the four quadratic mid-side functions of ebqu8 (its nodes
 *             5..8) in res(1, 5..8).
 *        Any other ncol writes the four bilinear values only.
 *  2     zeroes ldres*ncol, then res(1..2, 1..4) and, for ncol 5, 6, 8,
 *        the derivatives of the extra functions.
 *  3     zeroes ldres*ncol, then the four node coordinates.
 *  6     ncol integers set to 0 (res as an int array).
 * On an edge, options 1 and 2 go to ebba2; option 7 is handed on too, so
 * ebba2 reports "INVALID NUMBER OF OPTION": its abort is returned, on "go
 * on" the edge's entries keep the zeros written first and 0 is returned.
 * Points 6..9: (-r,-r) (r,-r) (r,r) (-r,r), weight 0.1836734693877551;
 * 10..13: (t,0) (-t,0) (0,t) (0,-t), weight 0.8163265306122449 (rows 6..13
 * an 8-point rule, r = 0.8819171036881969, t = 0.6831300510639732);
 * 14..17: (0,-g) (0,g) (-g,0) (g,0), weight 1.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebqu4(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 8-node serendipity quadrilateral: corners as ebqu4, then the mid-sides
 * (0,-1) (1,0) (0,1) (-1,0). Options 1, 2, 3, 6, 7.
 *  1  res(1, 1..8); nothing is zeroed.
 *  2  zeroes ldres*ncol, then res(1..2, 1..8).
 *  3  zeroes ldres*ncol, then the eight node coordinates.
 *  6  eight integers set to 0, whatever ncol and iface are.
 *  7  ebqu4's option 1 at xi as it stands, with the caller's ncol,
 *     consecutively from res[0] whatever ldres is (res[0..3], and ebqu4's
 *     extras after them for ncol 5, 6, 8); iface plays no part, and with
 *     iface < 0 no point is looked up.
 * Points 6..14, the 3 x 3 Gauss rule in this order:
 *   (0,0) 0.7901234567901234; (0,s) (0,-s) (s,0) 0.49382716049382713;
 *   (s,s) (s,-s) 0.30864197530864196; (-s,0) 0.49382716049382713;
 *   (-s,s) (-s,-s) 0.30864197530864196.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebqu8(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 9-node Lagrange quadrilateral, boundary nodes in one sweep, corner and
 * mid-side alternating, centre last: (-1,-1) (0,-1) (1,-1) (1,0) (1,1)
 * (0,1) (-1,1) (-1,0) (0,0). Options 1, 2, 3, 6, 7.
 *  1, 7  res(1, 1..9); nothing is zeroed.
 *  2     zeroes ldres*ncol, then res(1..2, 1..9).
 *  3     zeroes ldres*ncol, then the nine node coordinates.
 *  6     nine integers set to 0, whatever ncol and iface are.
 * On an edge, options 1, 2 and 7 go to ebba3; for option 7 it answers the
 * two linear values, so the edge's end nodes get those and its middle node
 * keeps the zero written first.
 * Points 6..14, the 3 x 3 Gauss rule in an order of its own:
 *   (0,0) 0.7901234567901234; (0,s) (0,-s) (s,0) (-s,0)
 *   0.49382716049382713; (s,s) (s,-s) (-s,s) (-s,-s) 0.30864197530864196.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebqu9(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
/** 4-node tetrahedron on xi, eta, zeta >= 0, xi + eta + zeta <= 1; nodes at
 * the corners (0,0,0), (1,0,0), (0,1,0), (0,0,1). N = L1..L4 with
 * L1 = 1 - xi - eta - zeta (left to right), L2 = xi, L3 = eta, L4 = zeta.
 * Options 1, 2, 3, 5, 6, 7; any other reports "INVALID NUMBER OF OPTION".
 * iface: 0 the element, 1..4 a face (ebtr3), -1..-6 an edge (ebba2).
 *   Faces 1, 3, 2 / 1, 2, 4 / 2, 3, 4 / 3, 1, 4 in ebtr3's node order;
 *   edges 1-2, 2-3, 3-1, 1-4, 2-4, 3-4 in ebba2's node order.
 *   Out of range: "INVALID NUMBER OF FACE OR EDGE"; still out of range
 *   after "go on": ZUNVEK_ABORT with nothing written.
 * Points (ipt 1..11, only for iface 0): the 1-point and the 4-point rule
 *   (a = 0.1381966011250105, b = 0.5854101966249685), then the edge
 *   midpoints of edges 1-2, 3-1, 1-4, 2-3, 3-4, 2-4 with weight 0. Any other
 *   ipt is ignored without a message: xi is used as given, wgt unwritten.
 * With iface != 0 every option first zeroes ldres*ncol entries of res and
 *   hands ipt, xi and wgt to the face or edge routine.
 * Option 1/2 on a face: the triangle's values (row 1) or derivatives in its
 *   own two coordinates (rows 1, 2) in the face's node columns; on an edge
 *   the bar's values or derivative along it, row 1.
 * Option 3: the 3 x 4 node coordinates, whatever iface is.
 * Option 5: 3 into ipt; with ldres == 2 also the 4 x 3 face table as ints.
 * Option 6: ncol ints of res set to 0. Option 7: res[0] = 1.0 only.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebte4(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 10-node tetrahedron: ebte4's corners, then the edge midpoints 1-2, 2-3,
 * 3-1, 1-4, 2-4, 3-4 as nodes 5..10. Corners N_i = L_i (2 L_i - 1), middle
 * nodes 4 L_a L_b. Options and messages as ebte4.
 * iface: 1..4 a face (ebtr6; faces 1,3,2,7,6,5 / 1,2,4,5,9,8 /
 *   2,3,4,6,10,9 / 3,1,4,7,8,10), -1..-6 an edge (ebba3; end, end, middle).
 * Points (ipt 1..26, only for iface 0): 1-point, 4-point (b stored as
 *   0.5854101966249684, one unit below ebte4's in the last digit) and a
 *   15-point rule of degree 5, then the edge midpoints on nodes 5, 7, 8, 6,
 *   10, 9 with weight 0. The table is not range-tested: an ipt outside
 *   0..26 returns ZUNVEK_ABORT at once with nothing written, whatever the
 *   option.
 * Option 3: the 3 x 10 node coordinates; on a face ebtr6's own 2 x 6 node
 *   coordinates (leading dimension 2) straight into res; on an edge only
 *   the zeroing.
 * Option 5: 6 into ipt; with ldres == 2 also the 4 x 6 face table as ints.
 * Option 6: 10 ints of res set to 0, whatever ncol is.
 * Option 7: ebte4's option 1 with leading dimension 1: for the element the
 *   four linear values at the (looked-up) point in res[0..3]; for a face or
 *   an edge ebte4's face or edge values at its node positions, with ipt
 *   handed on.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebte10(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 6-node wedge (triangular prism): xi, eta triangle coordinates with
 * L1 = (1 - xi) - eta, L2 = xi, L3 = eta; zeta in [-1, 1] along the axis.
 * Nodes 1-3 at (0,0), (1,0), (0,1) on zeta = -1, nodes 4-6 above them on
 * zeta = +1. Options 1, 2, 3, 5, 6, 7 (7 answered as 1).
 * iface: 0 the element; 1 and 5 the lower and upper triangle (nodes 1,3,2
 * and 4,5,6, through ebtr3); 2, 3, 4 the sides 1-2-5-4, 2-3-6-5, 1-4-6-3
 * (through ebqu4); -1..-9 the edges 1-2, 2-3, 3-1, 1-4, 2-5, 3-6, 4-5, 5-6,
 * 6-4 (through ebba2). Any other iface is reported ("INVALID NUMBER OF FACE
 * OR EDGE") and re-read.
 * Points (ipt 1..15, element only): centroid (weight 1), the centroid at
 * zeta = +g, -g (0.5 each), the 3 x 2 rule (lower triangle first, 1/6
 * each), then six sampling points of weight 0 at zeta = -0.1 and 0.1. This
 * table's g is 0.5773502691896257 (the other tables' 1/sqrt(3) ends in 8);
 * 1/3, 1/6, 2/3 are 0.3333333333333333, 0.16666666666666666,
 * 0.6666666666666666. The point number is not tested: one outside 1..15
 * returns ZUNVEK_ABORT at once, unreported, writing nothing.
 *  1, 7 element: res(1, 1..6) = L_i (1 - zeta)/2, then L_i (1 + zeta)/2;
 *     nothing zeroed. By ncol, extra columns follow in row 1:
 *       7:  1 - zeta^2
 *       8:  L1 L2 + L2 L3 + L3 L1 (formed so), 1 - zeta^2
 *       10: the cubics 2t^3 - 3t^2 + t of t = xi, eta, L1, then 1 - zeta^2
 *     any other ncol: none.
 *  2  element: rows 1-3 of columns 1..6, then of the extra columns (zeros
 *     written): ncol 7 (0,0,-2 zeta); ncol 8 (1 - 2xi - eta, 1 - xi - 2eta,
 *     0), (0,0,-2 zeta); ncol 10 (6xi^2 - 6xi + 1, 0, 0),
 *     (0, 6eta^2 - 6eta + 1, 0), (-c, -c, 0) with c = 6L1^2 - 6L1 + 1,
 *     (0,0,-2 zeta).
 *  3  element: rows 1-3, the six node coordinates.
 *  5  ipt := 4; with ldres 2 only, the face table into res as 20 32-bit
 *     integers, face after face, triangles filled up with a 0.
 *  6  ncol 32-bit integers set to 0.
 * With a face or an edge selected, ldres*ncol entries are zeroed first, for
 * every option; ipt, xi and wgt go to the face or edge routine (ipt numbers
 * its points, xi holds its own coordinates):
 *  1, 2, 7 face: the face routine's rows 1 (values) or 1-2 (derivatives)
 *     go into the columns of the face's nodes. Option 7 on a triangle is
 *     ebtr3's own option 7: 1.0 at the face's first node, zeros elsewhere.
 *  1, 2, 7 edge: ebba2's row 1 into the edge's node columns. Option 7 is
 *     invalid for ebba2 ("INVALID NUMBER OF OPTION"): on "go on" the edge's
 *     columns stay zero.
 *  3  face: the face routine's own node coordinates, 2 x 3 or 2 x 4 with
 *     leading dimension 2, straight into res. Edge: the zeros only.
 * Any other option (4 included): "INVALID NUMBER OF OPTION", nothing
 * written beyond the point lookup or the zeroing. A face or edge routine's
 * abort is passed on at once. An iface still outside -9..5 after "go on"
 * returns ZUNVEK_ABORT at once, writing nothing.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebwe6(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 15-node serendipity wedge: the corners of ebwe6, then the mid-edge
 * nodes 7-9 (edges 1-2, 2-3, 3-1 at zeta = -1), 10-12 (axial edges 1-4,
 * 2-5, 3-6 at zeta = 0), 13-15 (edges 4-5, 5-6, 6-4 at zeta = +1).
 * Options 1..7. iface as in ebwe6, faces through ebtr6 (nodes 1,3,2,9,8,7
 * and 4,5,6,13,14,15) and ebqu8 (1,2,5,4,7,11,13,10; 2,3,6,5,8,12,14,11;
 * 1,4,6,3,10,15,12,9), edges through ebba3 (end, end, middle node).
 * Points (ipt 1..34, element only), each rule a triangle rule crossed with a
 * Gauss rule along zeta, weights summing to 1: centroid; the 3 x 2 rule
 * (rows 2-7: the three triangle points at -g, then at +g, g =
 * 0.5773502691896257, weight 0.16666666666666666); the 3 x 3 rule (rows
 * 8-16, triangle point slowest, zeta = -a, 0, a with a =
 * 0.7745966692414834; its triangle points are stored as 0.1666666666666667
 * and 0.6666666666666667, one unit higher in the last digit than rows 2-7);
 * the 6-point degree-4 triangle rule crossed with the 3-point Gauss rule
 * (rows 17-34, 15-digit constants). The point number is not tested: one
 * outside 1..34 returns ZUNVEK_ABORT at once, unreported, writing nothing.
 *  1  element: res(1, 1..15), nothing zeroed. Corner with area coordinate
 *     L and zj = -1/+1: 0.5 L (1 + zeta zj)(2L + zeta zj - 2); triangle
 *     mid-edge between La, Lb: 2 La Lb (1 + zeta zm); axial: L (1 - zeta^2).
 *  2  element: rows 1-3 of columns 1..15.
 *  3  element: rows 1-3, the fifteen node coordinates.
 *  4  res(1, 1..6) = M1 P-, M2 P-, M3 P-, M1 P+, M2 P+, M3 P+ with
 *     M2 = 2xi - 0.3333333333333333, M3 = 2eta - 0.3333333333333333,
 *     M1 = 1 - M2 - M3, P-/+ = (1 -/+ 1.73205080756888 zeta)*0.5: function k
 *     is 1 at point k + 1 and 0 at the other points 2..7. Evaluated at xi
 *     also with a face or edge selected (after the zeroing).
 *  5  ipt := 8; with ldres 2 only, the face table as 40 32-bit integers,
 *     triangles filled up with two 0s.
 *  6  15 32-bit integers set to 0, whatever ncol is.
 *  7  ebwe6's option 1 with leading dimension 1 and the caller's iface and
 *     ncol: for the element at this routine's looked-up point, its six
 *     values into res[0..5] (and ebwe6's extras if ncol is 7, 8 or 10); for
 *     a face or an edge with ipt handed on, the linear values at the linear
 *     face's or edge's node positions, stride 1.
 * Faces and edges (options 1, 2, 3) as in ebwe6, with ebtr6, ebqu8, ebba3
 * and 6 or 8 face columns. Any other option: "INVALID NUMBER OF OPTION",
 * nothing written beyond the point lookup or the zeroing. Nested aborts
 * and an iface still out of range after "go on" as in ebwe6.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebwe15(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 5-node pyramid: square base in zeta = 0 with the corners 1-4 at
 * (1,0), (0,1), (-1,0), (0,-1), apex 5 at (0,0,1); the cross-section at
 * height zeta is |xi| + |eta| <= 1 - zeta. Options 1, 2, 3, 5, 6, 7
 * (7 answered as 1); any other (4 included): "INVALID NUMBER OF OPTION".
 * iface: 0 the element; 1 the base (nodes 1,4,3,2 through ebqu4); 2..5 the
 * triangles 1-2-5, 2-3-5, 3-4-5, 4-1-5 (through ebtr3); -1..-8 the edges
 * 1-2, 2-3, 3-4, 4-1, 1-5, 2-5, 3-5, 4-5 (through ebba2). Outside -8..5:
 * "INVALID NUMBER OF FACE OR EDGE", then the value re-read; still outside,
 * the call returns ZUNVEK_ABORT at once, writing nothing.
 * Points (ipt 1..11, element only): (0, 0, 0.2) with weight
 * 0.6666666666666666; the 5-point rule (+-0.5, 0) and (0, +-0.5) at zeta =
 * 0.1531754163448146 and (0, 0, 0.6372983346207416), weight
 * 0.13333333333333333 each; then, weight 0, the base centre and
 * (+-0.353553, +-0.353553, 0). Any other nonzero ipt is ignored: xi and
 * wgt keep their values, no report.
 * With A = xi + eta + zeta - 1, B = xi - eta + zeta - 1,
 * C = -xi + eta + zeta - 1, D = -xi - eta + zeta - 1 (each summed left to
 * right) and q = 1 - zeta, away from the apex (|zeta - 1| > 1e-06):
 *  1, 7 element: res(1, 1..5) = (C D)/(4q), (D B)/(4q), (B A)/(4q),
 *     (A C)/(4q), zeta; nothing zeroed.
 *  2  element: rows 1-3 of columns 1..5. For N = P/(k q), P the product
 *     f1 f2 of the two factors as listed: d/dxi_k = P_k/(k q), and
 *     d/dzeta = P_3/(k q) + P/((k q) q); P_k = f1_k f2 + f1 f2_k, the
 *     factors' slopes being A (1,1,1), B (1,-1,1), C (-1,1,1), D (-1,-1,1).
 *     Column 5: (0, 0, 1).
 * At the apex (|zeta - 1| <= 1e-06, whatever xi and eta are) fixed values
 * replace the formulas, kept as callers rely on them: option 1 res(1, 1..5)
 * = 0, 0, 0, 0, 1; option 2 rows 1 and 2 of columns 1..5 zero, row 3
 * -0.25, -0.25, -0.25, -0.25, 1. The zero rows 1 and 2 are not the limit
 * along the axis, where dN1/dxi and dN2/deta tend to 1/2. zeta further
 * above 1 uses the formulas.
 *  3  res(1..3, 1..5) = the five node coordinates, with a face or an edge
 *     selected too (after the zeroing).
 *  5  ipt := 4; with ldres 2 only, the face table into res as 20 32-bit
 *     integers, face after face, triangles filled up with a 0.
 *  6  ncol 32-bit integers set to 0.
 * With a face or an edge selected, ldres*ncol entries are zeroed first, for
 * every option; ipt, xi and wgt go to the face or edge routine (ipt numbers
 * its points, xi holds its own coordinates):
 *  1, 2, 7 face: the face routine's rows 1 (values) or 1-2 (derivatives)
 *     go into the columns of the face's nodes. Option 7 on a triangle is
 *     ebtr3's own option 7: 1.0 at the face's first node, zeros elsewhere.
 *  1, 2, 7 edge: ebba2's row 1 into the edge's node columns. Option 7 is
 *     invalid for ebba2 ("INVALID NUMBER OF OPTION"): on "go on" the edge's
 *     columns stay zero.
 * An invalid option writes nothing beyond the point lookup or the zeroing.
 * A face or edge routine's abort is passed on at once.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebpy5(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 13-node pyramid: the nodes of ebpy5, then the mid-edge nodes 6-9 of the
 * base edges 1-2, 2-3, 3-4, 4-1 and 10-13 of the sloping edges 1-5, 2-5,
 * 3-5, 4-5. Options 1, 2, 3, 5, 6, 7; any other (4 included): "INVALID
 * NUMBER OF OPTION". iface as in ebpy5, the base through ebqu8 (nodes
 * 1,4,3,2,9,8,7,6), the triangles through ebtr6 (1,2,5,6,11,10;
 * 2,3,5,7,12,11; 3,4,5,8,13,12; 4,1,5,9,10,13), the edges through ebba3
 * (end, end, middle node).
 * Points (ipt 1..33, element only): (0, 0, 0.20000000298023224) with
 * weight 0.6666666666666667; a 27-point rule (rows 2-28, weights summing
 * to 2/3 to single precision; rows 17-20 lie just below the base, rows
 * 25-28 just above the apex and are evaluated by the formulas); rows 29-33
 * the positions of ebpy5's 5-point rule with weight 0. Several constants
 * are single-precision values stored as their double widenings. The point
 * number is not tested: one outside 1..33 returns ZUNVEK_ABORT at once,
 * unreported, writing nothing.
 * A, B, C, D, q as in ebpy5; away from the apex:
 *  1  element: res(1, j), nothing zeroed: N1 = (C D (xi - 0.5))/(2q),
 *     N2 = (D B (eta - 0.5))/(2q), N3 = (B A (-xi - 0.5))/(2q),
 *     N4 = (A C (-eta - 0.5))/(2q), N5 = 2 zeta (zeta - 0.5),
 *     N6..N9 = -(C D B), -(D B A), -(B A C), -(A C D), each /(2q),
 *     N10..N13 = (zeta C D), (zeta D B), (zeta B A), (zeta A C), each /q;
 *     products left to right.
 *  2  element: rows 1-3 of columns 1..13, as in ebpy5 with three factors:
 *     P_k = f1_k f2 f3 + f1 f2_k f3 + f1 f2 f3_k, each term and the sum
 *     left to right, the slopes of xi - 0.5, eta - 0.5, -xi - 0.5,
 *     -eta - 0.5, zeta being their own; the sign applied to P and P_k.
 *     Column 5: (0, 0, 4 zeta - 1).
 * At the apex (|zeta - 1| <= 1e-06), ldres*ncol entries are zeroed, then
 * option 1 sets res(1, 5) = 1; option 2 sets res(1, 1) = -0.5,
 * res(1, 3) = 0.5, res(1, 10) = 2, res(1, 12) = -2, res(2, 2) = -0.5,
 * res(2, 4) = 0.5, res(2, 11) = 2, res(2, 13) = -2, res(3, 1..4) = 0.25,
 * res(3, 5) = 3, res(3, 10..13) = -1 (the limits along the axis).
 *  3  element: rows 1-3, the thirteen node coordinates. Face: the face
 *     routine's own node coordinates, 2 x 8 or 2 x 6 with leading
 *     dimension 2, straight into res. Edge: the zeros only.
 *  5  ipt := 8; with ldres 2 only, the face table as 40 32-bit integers,
 *     triangles filled up with two 0s.
 *  6  ncol 32-bit integers set to 0.
 *  7  ebpy5's option 1 with leading dimension 1 and the caller's iface and
 *     ncol: for the element at this routine's looked-up point, its five
 *     values into res[0..4]; for a face or an edge with ipt handed on, the
 *     linear values at the linear face's or edge's node positions, stride
 *     1, after ebpy5 has zeroed ncol entries.
 * Faces and edges (options 1, 2) as in ebpy5, with ebqu8, ebtr6, ebba3.
 * Invalid options, nested aborts and an iface still out of range after
 * "go on" as in ebpy5.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebpy13(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 8-node trilinear hexahedron on [-1, 1]^3. Options 1, 2, 3, 5, 6, 7
 * (7 answered exactly as 1); others: "INVALID OPTION NUMBER".
 * Nodes 1-4 the corners at zeta = -1, counter-clockwise from (-1, -1);
 * 5-8 the same at zeta = +1. N_j = (1 + xi xi_j)(1 + eta eta_j)
 * (1 + zeta zeta_j) / 8, products left to right.
 * iface: 0 the element, 1..6 a face through ebqu4 (faces 1 4 3 2,
 * 1 2 6 5, 2 3 7 6, 3 4 8 7, 1 5 8 4, 5 6 7 8, in ebqu4's node order;
 * xi(1..2) are the face's own coordinates, ipt numbers ebqu4's points),
 * -1..-12 an edge through ebba2 (edges 1-2, 2-3, 3-4, 4-1, 1-5, 2-6, 3-7,
 * 4-8, 5-6, 6-7, 7-8, 8-5). Outside -12..6: "INVALID NUMBER OF FACE OR
 * EDGE", then the value re-read; still outside, the call returns 1.
 * With a face or edge selected, ldres*ncol doubles of res are zeroed first,
 * for every option; options 1, 2 (and 7) then land at the face's or edge's
 * node columns, option 3 on a face writes ebqu4's 2 x 4 node coordinates
 * with leading dimension 2 straight into res, on an edge nothing more.
 * Option 7 on an edge reaches ebba2, which reports it as an invalid option;
 * on "go on" the edge's entries stay 0.
 * Points (ipt 1..17): the centre (weight 8); the 2 x 2 x 2 Gauss points,
 * g = 0.5773502691896258, in the order (+g,+g,+g), (+g,+g,-g), (+g,-g,+g),
 * (+g,-g,-g), (-g,+g,+g), ... (xi slowest, zeta fastest, + before -;
 * weight 1); the points (+-0.1, +-0.1, +-0.1) towards nodes 1..8 (weight
 * 0). ipt is not reported; outside 0..17 the call returns 1, writing
 * nothing.
 * Extra functions by ncol (options 1 and 7, and 2, on the element):
 * 9: res(1, 9) = (1 - xi^2)(1 - eta^2)(1 - zeta^2) and its derivatives;
 * 11: res(1, 9..11) = 1 - xi^2, 1 - eta^2, 1 - zeta^2, derivatives
 * (-2 xi, 0, 0), (0, -2 eta, 0), (0, 0, -2 zeta) with the zeros written.
 * Option 5: ipt := 4; with ldres 2 the 24 face-table integers into res.
 * Option 6: ncol integers set to 0.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebhe8(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** 20-node serendipity hexahedron on [-1, 1]^3. Options 1 to 7; others:
 * "INVALID NUMBER OF OPTION". Corners as ebhe8; nodes 9-12 mid-edges
 * 1-2, 2-3, 3-4, 4-1; 13-16 mid-edges 1-5, 2-6, 3-7, 4-8; 17-20 mid-edges
 * 5-6, 6-7, 7-8, 8-5.
 * Corners: N_j = (1 + xi xi_j)(1 + eta eta_j)(1 + zeta zeta_j)
 * (xi xi_j + eta eta_j + zeta zeta_j - 2) / 8, dN_j/dxi = xi_j (1 + eta
 * eta_j)(1 + zeta zeta_j)(2 xi xi_j + eta eta_j + zeta zeta_j - 1) / 8,
 * the eta and zeta derivatives with the doubled term in its own place.
 * Mid-edge nodes with xi_j = 0: N_j = (1 - xi^2)(1 + eta eta_j)
 * (1 + zeta zeta_j) / 4; with eta_j = 0 it reads (1 - eta^2)(1 + xi xi_j)
 * (1 + zeta zeta_j) / 4, with zeta_j = 0 (1 - zeta^2)(1 + eta eta_j)
 * (1 + xi xi_j) / 4 (xi swapped with the node's zero coordinate, factor
 * order included); derivatives likewise. Products left to right.
 * iface as ebhe8, through ebqu8 (faces as ebhe8's, then the mid-sides
 * 12 11 10 9, 9 14 17 13, 10 15 18 14, 11 16 19 15, 13 20 16 12,
 * 17 18 19 20) and ebba3 (edges as ebhe8's, middle node last); option 3 on
 * a face writes ebqu8's 2 x 8 node coordinates with leading dimension 2.
 * Points (ipt 1..50): 1..9 as ebhe8; 10..15 (b,0,0), (0,b,0), (0,0,b),
 * (-b,0,0), (0,-b,0), (0,0,-b), b = 0.7958224257542215, weight
 * 0.8864265927977839; 16..23 (+-c, +-c, +-c) in ebhe8's Gauss-point order,
 * c = 0.7587869106393281, weight 0.335180055401662; 24..50 the 3 x 3 x 3
 * Gauss rule, a = 0.7745966692414834, xi slowest, -a before 0 before a
 * (37 is the centre). ipt is not reported; outside 0..50 the call returns
 * 1, writing nothing.
 * Option 4: res(1, k) = (1 + 3 xi a_k)(1 + 3 eta b_k)(1 + 3 zeta c_k) / 8,
 * k = 1..8, (a_k, b_k, c_k) built-in point k + 1: 1 at the k-th Gauss
 * point, 0 at the others; evaluated at xi whatever iface is.
 * Option 5: ipt := 8; with ldres 2 the 48 face-table integers into res.
 * Option 6: 20 integers set to 0, whatever ncol is.
 * Option 7: ebhe8's option 1 with leading dimension 1 (consecutive; on a
 * face or edge at the linear node positions), the caller's iface and ncol
 * (9 or 11 append ebhe8's extra functions), at this routine's own point
 * on the element and with the caller's ipt on a face or edge.
 * \status ZUNVEK_DONE, or ZUNVEK_ABORT as the element routines state: the
 * error routine answered 1, a nested routine returned 1, or a value stayed
 * out of range. */
ZUNVEK_ELEM_API int ebhe20(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/** @} */

/** \defgroup elem_mapping Geometric mapping of a block of elements
 * A block: nel elements of one type, at one natural point. Per-element
 * arrays have the element index first and fastest and nel as leading
 * dimension:
 *   coor(nel, 3, nnode): coordinate c of node k of element e at offset
 *   (e-1) + (c-1)*nel + (k-1)*3*nel; three coordinates per node always.
 *   jac(nel, ndim, ndim): entry (i, j) of element e at offset
 *   (e-1) + (i-1)*nel + (j-1)*ndim*nel.
 * Arrays shared by the block carry no element index: dnat(ndim, *) has
 * leading dimension ndim (the EBOPT_DERIV result of an element routine
 * called with ldres = ndim), shp(nnode) is consecutive (EBOPT_SHAPE with
 * ldres = 1).
 *
 * None of these routines tests an argument, reports an error or returns a
 * status. A block gives exactly the bits its elements give one at a time,
 * whatever nel. nel <= 0 writes nothing.
 *
 * On x86-64 CPUs with AVX2, ebuja0, ebuinj, ebujac, ebudnx and ebux run an
 * AVX2 body, and with AVX-512 (F, DQ, VL) a 512-bit one, chosen when the
 * dynamic linker binds the name; each gives the same bits as the baseline
 * body (no fused multiply-add on any). They
 * allocate nothing; ebudnx keeps the inverses of up to 64 elements at a
 * time in a local array.
 *
 * Singular elements: a Jacobian is regular only if its determinant d
 * satisfies 1e-40 < |d| (an absolute threshold) and d is finite. Otherwise
 * (|d| <= 1e-40, NaN, or an infinite d from non-finite entries or
 * overflow) det(e) = 0 and the whole inverse of that element is +0; the
 * other elements are unaffected. Callers detect such elements by
 * det(e) == 0.
 * @{ */

/** Jacobians: jac(e, i, j) = sum over k = 1..nnode of dnat(i, k) *
 * coor(e, j, k) = dx_j/dxi_i (row i natural coordinate, column j global
 * coordinate), summed from 0 in ascending k.
 *   coor  (nel, 3, nnode), read: coordinates 1..ndim of nodes 1..nnode.
 *   dnat  (ndim, nnode), read.
 *   jac   (nel, ndim, ndim), written: all nel*ndim*ndim entries.
 * The first nel*ndim*ndim entries of jac are zeroed (e_dzero), then each
 * (k, j, i), k outermost and i innermost, adds dnat(i, k) * coor(., j, k)
 * to jac(., i, j) with e_daxpy over the block. When the e_daxpy and e_dzero
 * this library is bound to are the stand-in kernel's own, each element's
 * entries are instead summed in registers with the same products and sums
 * in the same order and written once (the same bits; only the time
 * differs); with any other e_daxpy or e_dzero bound (a host's, a preloaded
 * or a replacement kernel's), and wherever jac overlaps coor or dnat, every
 * update is one call as stated.
 * ndim is 1, 2 or 3. Our choice for other values: ndim > 3 zeroes jac and
 * assembles nothing (coor holds only three coordinates per node, so it is
 * never read past); ndim < 1 writes nothing.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebuja0(const int *nel, const int *ndim, const int *nnode,
                            const double *coor, const double *dnat,
                            double *jac) ZUNVEK_NOEXCEPT;

/** Batched inversion in place: each element's ndim x ndim matrix in jac is
 * replaced by its inverse, jac(e, i, j) = dxi_j/dx_i for a Jacobian.
 *   jac   (nel, ndim, ndim), read and written.
 *   det   (nel), written for ndim 1..3 only.
 * ndim 1: det = a, inverse 1.0/a.
 * ndim 2: D = J22*J11 - J12*J21, s = 1.0/D; inverse J22*s, (0-J21)*s,
 *   (0-J12)*s, J11*s for (1,1), (2,1), (1,2), (2,2).
 * ndim 3: C11 = J22*J33 - J23*J32, C12 = J31*J23 - J33*J21,
 *   C13 = J32*J21 - J31*J22, D = J12*C12 + J13*C13 + J11*C11 (left to
 *   right), s = 1.0/D; column 1 of the inverse is C11*s, C12*s, C13*s;
 *   column 2: (J32*J13 - J12*J33)*s, (J33*J11 - J13*J31)*s,
 *   (J31*J12 - J32*J11)*s; column 3: (J12*J23 - J13*J22)*s,
 *   (J13*J21 - J23*J11)*s, (J22*J11 - J12*J21)*s. All products are formed
 *   from the entries as read on entry.
 *   A singular element (see above) gets det 0 and +0 in every entry.
 * ndim 4..9: element by element through the kernel's eaxinv (mode 1,
 *   order = lda = ndim, on a contiguous copy); an element whose entries are
 *   all exactly 0 is left unchanged and not handed to the kernel; whatever
 *   the kernel returns for a singular matrix is passed on. det is not
 *   written.
 * Any other ndim: nothing is read or written.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebuinj(const int *nel, const int *ndim, double *jac,
                            double *det) ZUNVEK_NOEXCEPT;

/** ebuja0, then ebuinj on its result: jac (nel, ndim, ndim) holds the
 * inverse Jacobians, det (nel) their determinants (0 if singular).
 * coor (nel, 3, nnode) and dnat (ndim, nnode) as for ebuja0; ndim 1..3
 * (for ndim 4..9 jac ends up zero and det is not written).
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebujac(const int *nel, const int *ndim, const int *nnode,
                            const double *coor, const double *dnat,
                            double *jac, double *det) ZUNVEK_NOEXCEPT;

/** Global derivatives of the shape functions: ebujac, then
 * dglob(e, i, k) = jac(e, i, 1)*dnat(1, k) + ... + jac(e, i, ndim)*
 * dnat(ndim, k), summed left to right, for k = 1..nfun, i = 1..ndim.
 *   coor  (nel, 3, nnode), read (geometry: the first nnode functions).
 *   dnat  (ndim, max(nnode, nfun)), read; nfun may exceed nnode (extra
 *         functions such as those ebqu4 appends get derivatives too).
 *   dglob (nel, ndim, nfun), written: entry (i, k) of element e at offset
 *         (e-1) + (i-1)*nel + (k-1)*ndim*nel.
 *   jac   (nel, ndim, ndim), written: the inverse Jacobians.
 *   det   (nel), written: the determinants, 0 for a singular element,
 *         whose global derivatives are then all zero.
 * nfun < 1 or nel < 1: only jac and det are written. ndim outside 1..3:
 * dglob is not written (see ebuja0 for jac).
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebudnx(const int *nel, const int *ndim, const int *nnode,
                            const int *nfun, const double *coor,
                            const double *dnat, double *dglob, double *jac,
                            double *det) ZUNVEK_NOEXCEPT;

/** Global position of the point in every element:
 * pos(e, c) = sum over k = 1..nnode of coor(e, c, k)*shp(k), from 0 in
 * ascending k, for all three coordinates c whatever the element's
 * dimension.
 *   coor  (nel, 3, nnode), read.
 *   shp   (nnode), read.
 *   pos   (nel, 3), written: all 3*nel entries (zeroed first).
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebux(const int *nel, const int *nnode, const double *coor,
                          const double *shp, double *pos) ZUNVEK_NOEXCEPT;

/** @} */

/** \defgroup elem_surface Surface tangents, normals and local frames
 * Of a block of surface elements. frame(nel, 3, 3): per element tangents
 * or in-plane axes in columns 1 and 2, unit normal in column 3. dnat has
 * leading dimension ldder (at least 2, not checked); rows 1 and 2 are
 * read: dnat(k, j) is dN_j/dxi_k at the point, the res of EBOPT_DERIV,
 * shared by the block.
 *
 * Tangents: t1(i) = sum over j of dnat(1, j) * coor(i, ., j), t2 likewise
 * with row 2; each component sum starts at 0.0 and adds its products in
 * node order. Normal direction c = t1 x t2 = (a2 b3 - a3 b2, a3 b1 - a1 b3,
 * a1 b2 - a2 b1), length L = sqrt((c1^2 + c2^2) + c3^2), normal c * f with
 * the reciprocal f = 1/L formed once. The sign follows the right-hand rule
 * from t1 to t2. None of these routines calls the kernel, reports an error
 * or uses storage besides its arguments and locals (ebimcl may keep the
 * in-plane axes of up to 64 elements in a local array); nel < 1 writes
 * nothing. On x86-64 CPUs with AVX2, every surface routine but ebicno runs
 * an AVX2 body, and with AVX-512 (F, DQ, VL) a 512-bit one, chosen when
 * the dynamic linker binds the name, with the same bits as the baseline
 * body.
 * @{ */

/** Unit normals only: vnor(nel, 3). f = 0 when L < 1e-50 (a length of
 * exactly 1e-50 is still normalised), else 1/L; no tolerance relative to
 * the element's size. Whenever L >= 1e-50 the normal equals column 3 of
 * ebimno bit for bit. nnode < 1 gives zero normals. Our choice for
 * non-finite input: an element whose cross product has a NaN or an
 * infinite component (NaN or infinite coordinates) gets a zero normal,
 * never NaN.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebicno(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat,
                            double *vnor) ZUNVEK_NOEXCEPT;

/** Tangents and unit normal: columns 1 and 2 of frame := t1 and t2,
 * unnormalised; column 3 := c * f with f = 1/L when L > 0, otherwise L
 * (zero), so only an exactly zero cross product gives a zero normal; a tiny
 * one is normalised like any other. nnode < 1 gives nine zeros. Our choice
 * for non-finite input: a cross product with a NaN or an infinite
 * component gives a zero normal (the tangents are returned as summed).
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebimno(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat,
                            double *frame) ZUNVEK_NOEXCEPT;

/** Right-handed orthonormal frame (e1, e2, n) per element: n is ebimno's
 * column 3 bit for bit; e1 and e2 lie in the plane of t1 and t2,
 * symmetrically: the angle from t1 to e1 equals that from t2 to e2
 * (|45 deg - theta/2|, theta between the tangents), and for perpendicular
 * tangents they are the unit tangents. Built in place from ebimno's
 * tangents by five normalisations and combinations:
 *   unit tangents; (c1 + c2, c1 - c2); unit; ((c1 + c2) * 0.5,
 *   (c1 - c2) * 0.5); unit,
 * each unit vector by the guarded rule (v * (1/L) when L > 0, a zero
 * vector stays zero). Degenerate tangents come out as: equal directions
 * e1 = e2 = t1/|t1|; opposite e1 = t1/|t1|, e2 = t2/|t2|; one tangent zero
 * that column zero, the other the unit tangent; n zero in all of these.
 * Our choice for non-finite input: a vector with a NaN or an infinite
 * component becomes zero in every pass, so an element with NaN or
 * infinite coordinates gets an all-zero frame.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebimrf(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat,
                            double *frame) ZUNVEK_NOEXCEPT;

/** In-plane components of per-node vectors: for every node j and element i,
 * with g = vglob(i, ., j) and e1, e2 columns 1 and 2 of frame,
 *   vloc(i, 1, j) = (e1x gx + e1y gy) + e1z gz,
 *   vloc(i, 2, j) = (e2x gx + e2y gy) + e2z gz,   vloc(i, 3, j) = 0.
 * Column 3 of frame is never read; no origin is subtracted. vloc may be
 * the same array as vglob. nel < 1 or nnode < 1 writes nothing.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebimcl(const int *nel, const int *nnode,
                            const double *vglob, const double *frame,
                            double *vloc) ZUNVEK_NOEXCEPT;

/** @} */

/** \defgroup elem_flagged Flagged surface frames and frame transport
 * iflag(nel): 32-bit flags, 1 for an element without a reliable (or with a
 * reversed) normal.
 * @{ */

/** Tangents and normal as ebimno, with a relative degeneracy test. With
 * S = |t1x| + |t1y| + |t1z| + |t2x| + |t2y| + |t2z| (left to right) and
 * T = (1e-4 * S) * S, an element has a reliable normal when T < L and L is
 * finite; its normal is then c * (1/L), bit for bit ebimno's. Every other
 * element gets iflag(i) = 1 and a normal of exact zeros: parallel, nearly
 * parallel (sine of the angle up to about 4e-4 for equal tangents along an
 * axis) and zero tangents, and also, so that no NaN or zero normal is
 * ever left unflagged, an element with NaN or infinite coordinates or one
 * whose cross product or its length overflows (tangents of the order of
 * 1e77 and beyond). The test is free of units, not of orientation.
 * Flags are only ever set: entries of reliable elements keep the caller's
 * values. Columns 1 and 2 hold t1 and t2 in every case.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebitno(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat, int *iflag,
                            double *frame) ZUNVEK_NOEXCEPT;

/** ebimrf's symmetric frame on ebitno's flagged normals. iflag is cleared
 * first through the kernel's e_izero (count nel, increment 1), then set by
 * ebitno. Elements not flagged get (e1, e2, n) by the same five passes
 * with unguarded unit vectors v * (1/sqrt(q)), q = (z^2 + y^2) + x^2 for
 * column 1 and (x^2 + y^2) + z^2 for column 2 (a reliable normal keeps
 * every divisor nonzero); flagged elements get all nine values zero.
 * nel < 1 writes nothing (e_izero receives the count).
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebitrf(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat, int *iflag,
                            double *frame) ZUNVEK_NOEXCEPT;

/** Carries each element's reference frame fref(nel, 3, 3) (in-plane axes in
 * columns 1 and 2, unit normal a in column 3) onto its current normal b
 * from ebitno, by the smallest rotation, the one about a x b:
 *   k = (a2 b3 - a3 b2, a3 b1 - b3 a1, b2 a1 - a2 b1),
 *   c = (b1 a1 + a2 b2) + b3 a3,   h = 1/(c + 1),
 *   for columns v of fref: s = ((k1 vx + k2 vy) + k3 vz) * h,
 *     x = ((k2 vz + c vx) - k3 vy) + k1 s, y = ((k3 vx + c vy) - k1 vz)
 *     + k2 s, z = ((k1 vy + c vz) - k2 vx) + k3 s;
 * column 3 keeps b. Orthonormal right-handed references stay so; an
 * unchanged normal copies the reference (up to rounding). Unless
 * c >= -0.99999 (a reversed normal, or a reference normal that is not a
 * number) the element is flagged and keeps ebitno's tangents and normal.
 * Elements flagged by ebitno (b = 0) get an all-zero frame, a zero
 * reference normal zero in-plane axes without a flag. Flags are never
 * cleared, only set; an element flagged on entry is rotated like any
 * other. fref must not overlap frame.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebitri(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat, int *iflag,
                            const double *fref, double *frame) ZUNVEK_NOEXCEPT;

/** Interpolated unit vectors: u(i) = sum over nodes j with shp(j) != 0 of
 * vglob(i, ., j) * shp(j) (in node order, on sums zeroed through the
 * kernel's e_dzero: 3*nel values, increment 1; zero weights are skipped
 * for the whole block); vlen(i) = sqrt((u1^2 + u2^2) + u3^2);
 * vunit(i, .) = u / vlen(i) by true division when vlen(i) != 0, no
 * tolerance; when vlen(i) is zero u is left as summed: the zero vector
 * (or, for a sum whose squares underflow, below about 1e-162, that tiny
 * sum). Our choice for non-finite input: a sum with a NaN or an infinite
 * component gets the zero sum's outcome, vunit zero and vlen 0.
 * nel < 1 writes nothing.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebib3r(const int *nel, const int *nnode,
                            const double *vglob, const double *shp,
                            double *vunit, double *vlen) ZUNVEK_NOEXCEPT;

/** @} */

/** \defgroup elem_constraint Averaging constraint
 * A reference point tied to the weighted rigid-motion fit of the
 * translations of a set of averaged points.
 *
 * A point has six motions j = 1..6: translations x, y, z, then rotations
 * about x, y, z. Point 1 of a set is the reference point, points 2..npt
 * the averaged points (averaged point k is point k + 1). The rigid
 * transfer block of an offset r is the 3 x 6 matrix [I | -[r]x], which maps
 * a motion (u, theta) to the translation u + theta x r.
 * @{ */

/** The constraint of one reference point and npt - 1 averaged points, all of
 * weight 1, all six motions constrained.
 *   npt   number of points, at least 1.
 *   xpt   3*npt values: x, y, z of point 1, then of point 2, and so on.
 *   cout  6 x 3(npt-1), leading dimension 6: equation r reads
 *         motion r of point 1 + sum of cout(r, 3(k-1)+c) * (translation c
 *         of averaged point k) = 0. Rows 1-3 are minus the fitted
 *         translation carried to point 1 (the plain average of the
 *         translations plus the fitted rotation times the offset of point
 *         1 from the centroid), rows 4-6 minus the fitted rotation; a
 *         rotation the points do not determine gets zero coefficients.
 * Returns 0 when cout is complete (npt 1: nothing written), 1 when the
 * eigen-solver set its error flag; the flag decides, not the status of the
 * assembly. Eight work arrays (about 137 npt doubles) come from the free
 * store and are released before return.
 * Our choices where the contract leaves the driver unchecked: npt below 1,
 * npt above INT_MAX / 36 (array sizes beyond the kernel's int counts) and
 * work arrays that cannot be obtained all return 1 and write nothing.
 * \status 0 (ZUNVEK_DONE) when cout is complete, 1 when the eigen-solver
 * failed or npt or the work arrays ruled the call out (above). */
ZUNVEK_ELEM_API int ebcstd(const int *npt, const double *xpt, double *cout) ZUNVEK_NOEXCEPT;

/** Assembles the equations of nset constraint sets of npt points each.
 *   irel   (6, nset) release flags of the reference point's motions:
 *          0 = constrained (an equation), anything else = free.
 *   xpt    (nset, 3, npt): coordinate c of point p of set i at offset
 *          (i-1) + nset*(c-1) + 3*nset*(p-1).
 *   wpt    (nset, npt-1): weight of averaged point k of set i; normalised
 *          by the reciprocal of their sum, formed once (a zero sum gives
 *          non-finite weights; it is not tested).
 *   wnorm, tmat, wtmat, gmat, emat: work arrays of npt-1, 18(npt-1) (three
 *          of them) and 9(npt-1) values; on return they hold the last set
 *          processed: normalised weights, transfer blocks of the offsets
 *          from the weighted centroid (m x 6, m = 3(npt-1)), the same rows
 *          times their weights, the fit gmat (6 x m) and the reference
 *          point's carried translation emat (3 x m).
 *   ipat   (nset) 64-bit pattern selectors: 0 = flags from irel; 1 = fixed
 *          pattern with translations x, y and rotations about y, z
 *          constrained; any other value the same with translation z
 *          constrained as well.
 *   neqt   total number of equations.
 *   neqs   (2*nset): translation equations of each set, then rotation
 *          equations of each set.
 *   ceq    (6*npt*nset, 6), leading dimension 6*npt*nset, zeroed by the
 *          caller: coefficient of motion j of point p of set i in equation
 *          q of the set at row i + nset*(6(p-1) + j - 1), column q. Each
 *          set uses columns 1..its count, translations first, each group in
 *          motion order. Only the coefficient 1 of the constrained motion
 *          and those of the averaged points' translations are written.
 *   ierr   handed to the eigen-solver, 0 on entry.
 * Returns 0 when all sets are done; 1 when the fit of a set failed: neqs
 * and neqt then count only the sets completed before, and ceq holds only
 * their equations.
 * Safe rule (our choice): npt below 1 with nset at least 1 reads nothing
 * and returns 1 at once, after setting neqt to 0.
 * \status 0 when every set is done, 1 when the fit of a set failed or npt
 * is below 1 (above). */
ZUNVEK_ELEM_API int ebkiwi(const int *nset, const int *npt, const int *irel,
                           const double *xpt, const double *wpt, double *wnorm,
                           double *tmat, double *wtmat, double *gmat,
                           double *emat, const int64_t *ipat, int *neqt,
                           int *neqs, double *ceq, int *ierr) ZUNVEK_NOEXCEPT;

/** The weighted rigid-motion fit: gmat (6 x m, leading dimension 6) :=
 * (T'WT)+ T'W with T = tmat and WT = wtmat (m x 6, leading dimension m,
 * m = nrow). T'WT is accumulated from zero over the rows in ascending
 * order, its lower triangle row by row goes to the eigen-solver, and
 * eigenvalues of magnitude at or below 1e-8 times the sum of the
 * magnitudes of the 21 packed entries are dropped from the pseudo-inverse.
 * gmat is accumulated from zero, one column of the pseudo-inverse at a
 * time. nrow below 1 fits a zero matrix and writes nothing to gmat.
 * Returns 1 when the eigen-solver returned 1 (gmat is then not written),
 * else 0.
 * \status 1 when the eigen-solver returned 1 (gmat not written), else 0. */
ZUNVEK_ELEM_API int ebkiki(const int *nrow, const double *tmat,
                           const double *wtmat, double *gmat, int *ierr) ZUNVEK_NOEXCEPT;

/** Solved form of the equations of one set (ceq of ebkiwi with nset 1,
 * leading dimension 6*npt): M(r, c) = ceq(c, r), r, c = 1..6, is inverted
 * through the kernel and csol (36*npt values) := inverse(M) * Z, with Z the
 * array ceq read as a 6 x 6*npt matrix of leading dimension 6. With all six
 * motions constrained M is the identity and csol equals ceq. The inversion
 * is not checked: with fewer than six equations csol is meaningless.
 * Safe rule (our choice): npt below 1 writes nothing.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebkfact(const int *npt, const double *ceq, double *csol) ZUNVEK_NOEXCEPT;

/** Copies the translation coefficients of the averaged points out of csol:
 * cout(r, 3(k-1)+c) := csol at offset 6*npt*(r-1) + 6k + c - 1, for
 * k = 1..npt-1, r = 1..6, c = 1..3. npt below 2 writes nothing.
 * \status none: the routine cannot fail. */
ZUNVEK_ELEM_API void ebkcop(const int *npt, const double *csol, double *cout) ZUNVEK_NOEXCEPT;

/** @} */

/** \defgroup elem_marker Marker export
 * @{ */

/** Carries the module's name: no arguments, returns 1.
 * \status always 1. */
ZUNVEK_ELEM_API int QUORVEX_VORN2_INTERNAL_ZUNVekElemShared(void) ZUNVEK_NOEXCEPT;

/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZUNVEK_ELEM_H */
