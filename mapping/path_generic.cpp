// The mapping routines for the x86-64 baseline (and for every machine where
// no other path is built).
#include "frame/path_prelude.hpp"
#include "mapping/routines.hpp"

#define ZUNVEK_PATH generic
#define ZUNVEK_LANES 2
#include "frame/lanes.hpp"
#include "mapping/paths.hpp"
