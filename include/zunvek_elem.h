/*
 * zunvek_elem.h - ZUNVekElemShared, element-level numerical routines for
 * finite-element solvers.
 *
 * Version 1.0.0 (ZUNVEK_ELEM_VERSION_*). Shared library SONAME
 * libZUNVekElemShared.so.1; the major version changes only when an argument
 * list, a layout or a stated result changes.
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

#include "zunvek_kernel.h"

#define ZUNVEK_ELEM_VERSION_MAJOR 1
#define ZUNVEK_ELEM_VERSION_MINOR 0
#define ZUNVEK_ELEM_VERSION_PATCH 0

#if defined(_WIN32)
#  if defined(ZUNVEK_BUILDING_ELEM)
#    define ZUNVEK_ELEM_API __declspec(dllexport)
#  else
#    define ZUNVEK_ELEM_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define ZUNVEK_ELEM_API __attribute__((visibility("default")))
#else
#  define ZUNVEK_ELEM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Status values.
 * ---------------------------------------------------------------------- */
enum {
  ZUNVEK_DONE = 0, /* the routine did its work */
  ZUNVEK_ABORT = 1 /* the error routine asked to stop, a nested routine
                      returned 1, or (element routines) a value stayed out
                      of range after "go on" (see below) */
};

/* ------------------------------------------------------------------------
 * Element routines: ebba2 ebba3 ebtr3 ebtr6 ebqu4 ebqu8 ebqu9 ebte4 ebte10
 * ebwe6 ebwe15 ebpy5 ebpy13 ebhe8 ebhe20.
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
 * ---------------------------------------------------------------------- */
enum {
  EBOPT_SHAPE = 1,  /* res(1, j) = N_j(xi) */
  EBOPT_DERIV = 2,  /* res(k, j) = dN_j / dxi_k */
  EBOPT_NODES = 3,  /* res(k, j) = natural coordinate k of node j */
  EBOPT_EXTRAP = 4, /* Gauss-point interpolation (ebwe15, ebhe20 only) */
  EBOPT_FACES = 5,  /* integer face-node table (3D routines only) */
  EBOPT_FLAGS = 6,  /* integers, all zero (all but the bars) */
  EBOPT_LOWER = 7   /* shape functions of the next lower interpolation */
};

#define ZUNVEK_ELEMENT_ARGS                                                  \
  int *iopt, int *iface, const int *ncol, const int *ldres, int *ipt,        \
      double *xi, double *wgt, double *res, void *errctx

/* 2-node bar, xi in [-1, 1], nodes -1, +1. Options 1, 2, 3.
 * Points (ipt 1..3): the 1-point rule, then the 2-point Gauss rule.
 * Writes only res(1, 1..2). Point numbers outside 1..3 are reported
 * ("INVALID NUMBER OF POINT"); options other than 1..3 ("INVALID NUMBER OF
 * OPTION") write nothing. */
ZUNVEK_ELEM_API int ebba2(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/* 3-node bar, nodes -1, +1, 0 (middle last). Options 1, 2, 3, 7.
 * Points (ipt 1..6): 1-point, 2-point and 3-point Gauss rules; the 3-point
 * values are the stored 15-digit decimals 0.774596669241483,
 * 0.555555555555556 and 0.888888888888889.
 * Writes only res(1, 1..3); option 7 writes ebba2's two values into res[0],
 * res[1], whatever ldres is. */
ZUNVEK_ELEM_API int ebba3(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

ZUNVEK_ELEM_API int ebtr3(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebtr6(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebqu4(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebqu8(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebqu9(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebte4(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebte10(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebwe6(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebwe15(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebpy5(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebpy13(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebhe8(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebhe20(ZUNVEK_ELEMENT_ARGS) ZUNVEK_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Geometric mapping of a block of nel elements of one type at one natural
 * point. Per-element arrays have the element index first and fastest and
 * nel as leading dimension:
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
 * Singular elements: a Jacobian is regular only if its determinant d
 * satisfies 1e-40 < |d| (an absolute threshold) and d is finite. Otherwise
 * (|d| <= 1e-40, NaN, or an infinite d from non-finite entries or
 * overflow) det(e) = 0 and the whole inverse of that element is +0; the
 * other elements are unaffected. Callers detect such elements by
 * det(e) == 0.
 * ---------------------------------------------------------------------- */

/* Jacobians: jac(e, i, j) = sum over k = 1..nnode of dnat(i, k) *
 * coor(e, j, k) = dx_j/dxi_i (row i natural coordinate, column j global
 * coordinate), summed from 0 in ascending k.
 *   coor  (nel, 3, nnode), read: coordinates 1..ndim of nodes 1..nnode.
 *   dnat  (ndim, nnode), read.
 *   jac   (nel, ndim, ndim), written: all nel*ndim*ndim entries.
 * The first nel*ndim*ndim entries of jac are zeroed (e_dzero), then each
 * (k, j, i), k outermost and i innermost, adds dnat(i, k) * coor(., j, k)
 * to jac(., i, j) with e_daxpy over the block.
 * ndim is 1, 2 or 3. Our choice for other values: ndim > 3 zeroes jac and
 * assembles nothing (coor holds only three coordinates per node, so it is
 * never read past); ndim < 1 writes nothing. */
ZUNVEK_ELEM_API void ebuja0(const int *nel, const int *ndim, const int *nnode,
                            const double *coor, const double *dnat,
                            double *jac) ZUNVEK_NOEXCEPT;

/* Batched inversion in place: each element's ndim x ndim matrix in jac is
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
 * Any other ndim: nothing is read or written. */
ZUNVEK_ELEM_API void ebuinj(const int *nel, const int *ndim, double *jac,
                            double *det) ZUNVEK_NOEXCEPT;

/* ebuja0, then ebuinj on its result: jac (nel, ndim, ndim) holds the
 * inverse Jacobians, det (nel) their determinants (0 if singular).
 * coor (nel, 3, nnode) and dnat (ndim, nnode) as for ebuja0; ndim 1..3
 * (for ndim 4..9 jac ends up zero and det is not written). */
ZUNVEK_ELEM_API void ebujac(const int *nel, const int *ndim, const int *nnode,
                            const double *coor, const double *dnat,
                            double *jac, double *det) ZUNVEK_NOEXCEPT;

/* Global derivatives of the shape functions: ebujac, then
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
 * dglob is not written (see ebuja0 for jac). */
ZUNVEK_ELEM_API void ebudnx(const int *nel, const int *ndim, const int *nnode,
                            const int *nfun, const double *coor,
                            const double *dnat, double *dglob, double *jac,
                            double *det) ZUNVEK_NOEXCEPT;

/* Global position of the point in every element:
 * pos(e, c) = sum over k = 1..nnode of coor(e, c, k)*shp(k), from 0 in
 * ascending k, for all three coordinates c whatever the element's
 * dimension.
 *   coor  (nel, 3, nnode), read.
 *   shp   (nnode), read.
 *   pos   (nel, 3), written: all 3*nel entries (zeroed first). */
ZUNVEK_ELEM_API void ebux(const int *nel, const int *nnode, const double *coor,
                          const double *shp, double *pos) ZUNVEK_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Surface tangents, normals and local frames of a block of surface
 * elements. frame(nel, 3, 3): per element tangents or in-plane axes in
 * columns 1 and 2, unit normal in column 3. dnat has leading dimension
 * ldder (at least 2); rows 1 and 2 are read.
 * ---------------------------------------------------------------------- */
ZUNVEK_ELEM_API void ebicno(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat,
                            double *vnor) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebimno(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat,
                            double *frame) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebimrf(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat,
                            double *frame) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebimcl(const int *nel, const int *nnode,
                            const double *vglob, const double *frame,
                            double *vloc) ZUNVEK_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Flagged surface frames and frame transport. iflag(nel): 32-bit flags,
 * 1 for an element without a reliable (or with a reversed) normal.
 * ---------------------------------------------------------------------- */
ZUNVEK_ELEM_API void ebitno(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat, int *iflag,
                            double *frame) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebitrf(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat, int *iflag,
                            double *frame) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebitri(const int *nel, const int *ldder, const int *nnode,
                            const double *coor, const double *dnat, int *iflag,
                            const double *fref, double *frame) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebib3r(const int *nel, const int *nnode,
                            const double *vglob, const double *shp,
                            double *vunit, double *vlen) ZUNVEK_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Averaging constraint: a reference point tied to the weighted rigid-motion
 * fit of the translations of a set of averaged points.
 * ---------------------------------------------------------------------- */
ZUNVEK_ELEM_API int ebcstd(const int *npt, const double *xpt, double *cout) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebkiwi(const int *nset, const int *npt, const int *irel,
                           const double *xpt, const double *wpt, double *wnorm,
                           double *tmat, double *wtmat, double *gmat,
                           double *emat, const int64_t *ipat, int *neqt,
                           int *neqs, double *ceq, int *ierr) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API int ebkiki(const int *nrow, const double *tmat,
                           const double *wtmat, double *gmat, int *ierr) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebkfact(const int *npt, const double *ceq, double *csol) ZUNVEK_NOEXCEPT;
ZUNVEK_ELEM_API void ebkcop(const int *npt, const double *csol, double *cout) ZUNVEK_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Marker export carrying the module's name: no arguments, returns 1.
 * ---------------------------------------------------------------------- */
ZUNVEK_ELEM_API int QUORVEX_VORN2_INTERNAL_ZUNVekElemShared(void) ZUNVEK_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZUNVEK_ELEM_H */
