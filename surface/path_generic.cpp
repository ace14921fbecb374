// The surface routines for the x86-64 baseline (and for every machine where
// no other path is built).
#include "simd/path_prelude.hpp"
#include "calls/kernel.hpp"
#include "surface/routines.hpp"

#define ZUNVEK_PATH generic
#define ZUNVEK_LANES 2
#include "simd/lanes.hpp"
#include "surface/bodies.hpp"
