// The bodies of the dispatched surface routines (path code: part of a
// path's translation unit, see simd/lanes.hpp), each in the fragment
// beside its stub, in this order. An element's operations are exactly the
// stated ones in the stated order, so its bits depend neither on the path
// nor on the block.
//
// Every routine makes two kinds of pass over the block. The tangent sums
// accumulate in registers over the nodes and are stored in columns 1 and 2
// of frame (per coordinate and a few nodes at a time where the block size
// would crowd the cache, see accumulate_tangents); everything after them
// (cross product, the degeneracy test, the five normalisations of the
// symmetric frame, the rotation of a reference frame) depends on one
// element alone, so it runs as one pass, each element carried through all
// the stated passes in registers before the next, instead of one pass over
// the block per stated pass.
//
// Lanes an element-wise routine would skip (a flagged element in ebitrf, a
// reversed one in ebitri) go through the same arithmetic on harmless
// operands, and their results are discarded by a blend.

#if !defined(ZUNVEK_PATH)
#error "surface/bodies.hpp is part of a path's translation unit"
#endif

#include "surface/normals_path.hpp"
#include "surface/flagged_normals_path.hpp"
#include "surface/local_frames_path.hpp"
#include "surface/flagged_frames_path.hpp"
#include "surface/frame_transport_path.hpp"
#include "surface/unit_vectors_path.hpp"
