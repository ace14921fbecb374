// Closes the AVX-512 path that simd/avx512_path_begin.hpp opened: back to
// the unit's own target. No include guard.
#pragma GCC pop_options
