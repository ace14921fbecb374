// What a path's translation unit includes before it switches the target
// (see frame/dispatch.hpp and frame/lanes.hpp): every standard and shared
// header that the path code uses. Inline functions defined in them are
// shared by all paths, so they must be compiled for the baseline, that is
// before the switch.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "frame/dispatch.hpp"
#include "frame/kernel_calls.hpp"
