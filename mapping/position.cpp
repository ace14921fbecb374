// Global position of the natural point in every element of a block:
// pos(e, c) = sum over nodes k of coor(e, c, k) * shp(k), from zero and in
// ascending node order, for all three coordinates whatever the element's
// dimension (one body per instruction-set path, mapping/position_path.hpp).
#include "mapping/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(mapping, ebux);
