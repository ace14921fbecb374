// Global derivatives of the shape functions for a block: the inverse
// Jacobian (from ebujac) applied to every column of the shared natural
// derivatives, dglob(e, i, k) = sum over j of jac(e, i, j) * dnat(j, k),
// summed over j in ascending order (one body per instruction-set path,
// mapping/paths.hpp).
#include "mapping/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(mapping, ebudnx,
                  (const int *nel, const int *ndim, const int *nnode,
                   const int *nfun, const double *coor, const double *dnat,
                   double *dglob, double *jac, double *det),
                  (nel, ndim, nnode, nfun, coor, dnat, dglob, jac, det));
