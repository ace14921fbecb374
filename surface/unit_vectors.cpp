// Interpolated unit vectors: ebib3r sums per-node vectors with one weight
// per node (the shape-function values at a point, say), returns the length
// of each element's sum and scales the sum to unit length. One body per
// instruction-set path, surface/unit_vectors_path.hpp.
#include "surface/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(surface, ebib3r);
