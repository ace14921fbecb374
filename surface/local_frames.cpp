// Local surface frames and in-plane components. ebimrf turns the tangents
// of ebimno into a right-handed orthonormal frame whose in-plane axes lie
// symmetrically about the two tangents; ebimcl projects per-node vectors on
// the in-plane axes of such a frame. One body per instruction-set path,
// surface/local_frames_path.hpp.
#include "surface/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(surface, ebimrf);

ZUNVEK_DISPATCHED(surface, ebimcl);
