// The six rigid motions of a point (three translations, then the three
// rotations about x, y and z) that every constraint routine counts its
// rows and columns in.
#pragma once

namespace zunvek::constraint {

inline constexpr int kMotions = 6;

}  // namespace zunvek::constraint
