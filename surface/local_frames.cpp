// Local surface frames and in-plane components. ebimrf turns the tangents
// of ebimno into a right-handed orthonormal frame whose in-plane axes lie
// symmetrically about the two tangents; ebimcl projects per-node vectors on
// the in-plane axes of such a frame. One body per instruction-set path,
// surface/paths.hpp.
#include "surface/routines.hpp"
#include "zunvek_elem.h"

ZUNVEK_DISPATCHED(surface, ebimrf,
                  (const int *nel, const int *ldder, const int *nnode,
                   const double *coor, const double *dnat, double *frame),
                  (nel, ldder, nnode, coor, dnat, frame));

ZUNVEK_DISPATCHED(surface, ebimcl,
                  (const int *nel, const int *nnode, const double *vglob,
                   const double *frame, double *vloc),
                  (nel, nnode, vglob, frame, vloc));
