// The dispatched surface routines, once per instruction-set path (see
// simd/dispatch.hpp), typed as in the public header. Each body is in the
// path fragment beside its stub (surface/normals_path.hpp for
// surface/normals.cpp, and so on; the list in surface/bodies.hpp),
// compiled by surface/path_generic.cpp and surface/path_avx2.cpp.
#pragma once

#include "simd/dispatch.hpp"
#include "zunvek_elem.h"

#define ZUNVEK_SURFACE_PATH_ROUTINES(X) \
  X(ebimno) X(ebimrf) X(ebimcl) X(ebitno) X(ebitrf) X(ebitri) X(ebib3r)

ZUNVEK_DECLARE_PATHS(surface, ZUNVEK_SURFACE_PATH_ROUTINES)
