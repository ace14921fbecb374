// What a path's translation unit includes before it switches the target
// (see simd/dispatch.hpp and simd/lanes.hpp): every standard header that
// the path code uses, and the dispatch. Inline functions defined in them
// are shared by all paths, so they must be compiled for the baseline, that
// is before the switch; for the same reason a family's path unit includes
// the family's shared headers (the element library's kernel calls, say)
// before the switch too.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "simd/dispatch.hpp"
