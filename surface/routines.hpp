// The dispatched surface routines, once per instruction-set path (bodies in
// surface/paths.hpp, compiled by surface/path_generic.cpp and
// surface/path_avx2.cpp; see frame/dispatch.hpp).
#pragma once

#include "frame/dispatch.hpp"
#include "zunvek_elem.h"

#define ZUNVEK_SURFACE_PATH_ROUTINES                                             \
  void ebimno(const int *nel, const int *ldder, const int *nnode,               \
              const double *coor, const double *dnat, double *frame) noexcept;  \
  void ebimrf(const int *nel, const int *ldder, const int *nnode,               \
              const double *coor, const double *dnat, double *frame) noexcept;  \
  void ebimcl(const int *nel, const int *nnode, const double *vglob,            \
              const double *frame, double *vloc) noexcept;                      \
  void ebitno(const int *nel, const int *ldder, const int *nnode,               \
              const double *coor, const double *dnat, int *iflag,               \
              double *frame) noexcept;                                          \
  void ebitrf(const int *nel, const int *ldder, const int *nnode,               \
              const double *coor, const double *dnat, int *iflag,               \
              double *frame) noexcept;                                          \
  void ebitri(const int *nel, const int *ldder, const int *nnode,               \
              const double *coor, const double *dnat, int *iflag,               \
              const double *fref, double *frame) noexcept;                      \
  void ebib3r(const int *nel, const int *nnode, const double *vglob,            \
              const double *shp, double *vunit, double *vlen) noexcept;

namespace zunvek::generic::surface {
ZUNVEK_SURFACE_PATH_ROUTINES
}
#if ZUNVEK_DISPATCH_AVX2
namespace zunvek::avx2::surface {
ZUNVEK_SURFACE_PATH_ROUTINES
}
#endif
