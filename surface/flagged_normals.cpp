// Tangents and unit normals with a relative degeneracy test: ebitno works
// like ebimno but flags, and gives a zero normal to, every element whose
// cross product is small against the size of its tangents: |t1 x t2| must
// exceed kNormalRelTol * S * S (S the sum of the absolute components of
// both tangents) and be finite. Both sides grow with the square of the
// element's size, so the test is free of units. One body per
// instruction-set path, surface/flagged_normals_path.hpp.
#include "surface/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(surface, ebitno);
