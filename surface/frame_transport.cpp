// Frame transport: ebitri carries each element's reference frame onto its
// current normal by the smallest rotation, the one about a x b that takes
// the reference normal a onto the current normal b. Elements whose normal
// has turned almost exactly round (cosine below kReversalCos) are flagged
// instead of rotated. One body per instruction-set path, surface/frame_transport_path.hpp.
#include "surface/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(surface, ebitri);
