// The bodies of the dispatched mapping routines (path code: part of a
// path's translation unit, see simd/lanes.hpp), each in the fragment
// beside its stub, in this order. Every loop runs down the block's
// columns, one element per lane; an element's operations are exactly the
// stated ones in the stated order, so its bits depend neither on the path
// nor on the block.

#if !defined(ZUNVEK_PATH)
#error "mapping/bodies.hpp is part of a path's translation unit"
#endif

#include "mapping/jacobian_path.hpp"
#include "mapping/inverse_path.hpp"
#include "mapping/global_derivatives_path.hpp"
#include "mapping/position_path.hpp"
