// The kernel's vector update for the x86-64 baseline (and for every machine
// where no other path is built).
#include "simd/path_prelude.hpp"
#include "kernel/routines.hpp"

#define ZUNVEK_PATH generic
#define ZUNVEK_LANES 2
#include "simd/lanes.hpp"
#include "kernel/axpy_path.hpp"
