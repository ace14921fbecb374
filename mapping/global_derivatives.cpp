// Global derivatives of the shape functions for a block: the inverse
// Jacobian (from ebujac) applied to every column of the shared natural
// derivatives, dglob(e, i, k) = sum over j of jac(e, i, j) * dnat(j, k),
// summed over j in ascending order (one body per instruction-set path,
// mapping/global_derivatives_path.hpp).
#include "mapping/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(mapping, ebudnx);
