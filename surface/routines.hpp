// The dispatched surface routines, once per instruction-set path (see
// simd/dispatch.hpp): each one's argument list, written here only. Each
// body is in the fragment beside its stub (surface/normals.hpp for
// surface/normals.cpp, and so on; the list in surface/bodies.hpp),
// compiled by surface/path_generic.cpp and surface/path_avx2.cpp.
#pragma once

#include "simd/dispatch.hpp"
#include "zunvek_elem.h"

#define ZUNVEK_SIGNATURE_ebimno                                          \
  (const int *nel, const int *ldder, const int *nnode, const double *coor, \
   const double *dnat, double *frame),                                   \
      (nel, ldder, nnode, coor, dnat, frame)
#define ZUNVEK_SIGNATURE_ebimrf                                          \
  (const int *nel, const int *ldder, const int *nnode, const double *coor, \
   const double *dnat, double *frame),                                   \
      (nel, ldder, nnode, coor, dnat, frame)
#define ZUNVEK_SIGNATURE_ebimcl                                                    \
  (const int *nel, const int *nnode, const double *vglob, const double *frame,      \
   double *vloc),                                                                  \
      (nel, nnode, vglob, frame, vloc)
#define ZUNVEK_SIGNATURE_ebitno                                          \
  (const int *nel, const int *ldder, const int *nnode, const double *coor, \
   const double *dnat, int *iflag, double *frame),                       \
      (nel, ldder, nnode, coor, dnat, iflag, frame)
#define ZUNVEK_SIGNATURE_ebitrf                                          \
  (const int *nel, const int *ldder, const int *nnode, const double *coor, \
   const double *dnat, int *iflag, double *frame),                       \
      (nel, ldder, nnode, coor, dnat, iflag, frame)
#define ZUNVEK_SIGNATURE_ebitri                                          \
  (const int *nel, const int *ldder, const int *nnode, const double *coor, \
   const double *dnat, int *iflag, const double *fref, double *frame),   \
      (nel, ldder, nnode, coor, dnat, iflag, fref, frame)
#define ZUNVEK_SIGNATURE_ebib3r                                                 \
  (const int *nel, const int *nnode, const double *vglob, const double *shp,     \
   double *vunit, double *vlen),                                                \
      (nel, nnode, vglob, shp, vunit, vlen)

#define ZUNVEK_SURFACE_PATH_ROUTINES(X) \
  X(ebimno) X(ebimrf) X(ebimcl) X(ebitno) X(ebitrf) X(ebitri) X(ebib3r)

ZUNVEK_DECLARE_PATHS(surface, ZUNVEK_SURFACE_PATH_ROUTINES)
