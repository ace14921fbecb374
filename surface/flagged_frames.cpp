// Flagged local frames: ebitrf builds the symmetric orthonormal frame of
// ebimrf on the flagged normals of ebitno. The flags are cleared first
// (through the kernel's e_izero); every flagged element gets an all-zero
// frame. One body per instruction-set path, surface/flagged_frames_path.hpp.
#include "surface/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(surface, ebitrf);
