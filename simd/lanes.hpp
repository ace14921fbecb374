// Lanes: consecutive elements of a block side by side in one vector
// register, for the loops that run down the block's columns. Part of a
// path's translation unit (see simd/dispatch.hpp): it is included after
// the unit has defined ZUNVEK_PATH (the path's namespace) and ZUNVEK_LANES
// (doubles per register: 2, 4 for AVX2, 8 for AVX-512) and, for the wider
// paths, switched the target, so that everything here is compiled for that
// path alone and nothing of one path can be merged into another by the
// linker. The standard headers it
// needs come first, before the switch (see simd/path_prelude.hpp).
//
// A step is written once as a template over V, used with V = Twin (two
// registers), V = Lanes (one) and V = double (one element): all perform
// the same IEEE operations in the same order, so an element's bits depend
// neither on the path nor on where it falls in the block. Selections are
// blends (a branch only skips work that a rare case needs, for all lanes
// at once), and a value that the formula would not compute for an element
// (a division in a lane whose result is discarded) is fed a harmless
// operand, so that the vector code raises no floating-point exception the
// element-wise formula would not.

#if !defined(ZUNVEK_PATH) || !defined(ZUNVEK_LANES)
#error "simd/lanes.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH {

using Index = std::ptrdiff_t;

inline constexpr int kLanes = ZUNVEK_LANES;

typedef double Lanes __attribute__((vector_size(8 * ZUNVEK_LANES)));
// The same register at any address a double may have.
typedef double LanesAt __attribute__((vector_size(8 * ZUNVEK_LANES), aligned(8), may_alias));
// What comparing lanes gives: all ones where true.
using LaneMask = decltype(Lanes{} > Lanes{});

template <typename V>
inline V load(const double *at) noexcept {
  if constexpr (std::is_same_v<V, double>) {
    return *at;
  } else {
    return *reinterpret_cast<const LanesAt *>(at);
  }
}

inline void store(double *at, double v) noexcept { *at = v; }
inline void store(double *at, Lanes v) noexcept { *reinterpret_cast<LanesAt *>(at) = v; }

// c in every lane (not c + 0, which would turn -0 into +0).
template <typename V>
inline V splat(double c) noexcept {
  if constexpr (std::is_same_v<V, double>) {
    return c;
  } else {
#if ZUNVEK_LANES == 8
    return Lanes{c, c, c, c, c, c, c, c};
#elif ZUNVEK_LANES == 4
    return Lanes{c, c, c, c};
#elif ZUNVEK_LANES == 2
    return Lanes{c, c};
#else
#error "two, four or eight lanes"
#endif
  }
}

inline double select(bool take_a, double a, double b) noexcept { return take_a ? a : b; }
inline Lanes select(LaneMask take_a, Lanes a, Lanes b) noexcept { return take_a ? a : b; }

// a * b and a + b with the operands in this order in the instruction. When
// both operands are NaN, x86-64 returns the first one's payload (quieted),
// and a compiler may swap the operands of a commutative operation as it
// likes: code that must give the same bits as another body of the same
// formula (the kernel's vector update and the Jacobian formed in
// registers, on either path) pins the order here. Elsewhere the plain
// operators; no body that depends on the order is built there.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZUNVEK_PINNED_OPERANDS 1
#if ZUNVEK_LANES == 8
// Three-operand forms on any of the 32 registers ("v"). The packed forms
// take registers only: offered a memory operand, the compiler folds the
// same load into each of the products that use it (a node's coordinate
// into its three Jacobian entries), and the loads, not the arithmetic,
// then bound the sums (see also in_register).
inline double ordered_product(double a, double b) noexcept {
  double r;
  __asm__("vmulsd %2, %1, %0" : "=v"(r) : "v"(a), "vm"(b));
  return r;
}
inline double ordered_sum(double a, double b) noexcept {
  double r;
  __asm__("vaddsd %2, %1, %0" : "=v"(r) : "v"(a), "vm"(b));
  return r;
}
inline Lanes ordered_product(Lanes a, Lanes b) noexcept {
  Lanes r;
  __asm__("vmulpd %2, %1, %0" : "=v"(r) : "v"(a), "v"(b));
  return r;
}
// The sum in b's register (a running sum is then updated in place, with
// no copy); a is still the first operand.
inline Lanes ordered_sum(Lanes a, Lanes b) noexcept {
  __asm__("vaddpd %0, %1, %0" : "+v"(b) : "v"(a));
  return b;
}
#elif ZUNVEK_LANES == 4
inline double ordered_product(double a, double b) noexcept {
  double r;
  __asm__("vmulsd %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b));
  return r;
}
inline double ordered_sum(double a, double b) noexcept {
  double r;
  __asm__("vaddsd %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b));
  return r;
}
inline Lanes ordered_product(Lanes a, Lanes b) noexcept {
  Lanes r;
  __asm__("vmulpd %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b));
  return r;
}
inline Lanes ordered_sum(Lanes a, Lanes b) noexcept {
  Lanes r;
  __asm__("vaddpd %2, %1, %0" : "=x"(r) : "x"(a), "xm"(b));
  return r;
}
#else
// Two-operand forms: the destination is the first operand. Registers only,
// as the packed forms would require aligned memory operands.
inline double ordered_product(double a, double b) noexcept {
  __asm__("mulsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
inline double ordered_sum(double a, double b) noexcept {
  __asm__("addsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
inline Lanes ordered_product(Lanes a, Lanes b) noexcept {
  __asm__("mulpd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
inline Lanes ordered_sum(Lanes a, Lanes b) noexcept {
  __asm__("addpd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
#endif
#else
#define ZUNVEK_PINNED_OPERANDS 0
inline double ordered_product(double a, double b) noexcept { return a * b; }
inline double ordered_sum(double a, double b) noexcept { return a + b; }
inline Lanes ordered_product(Lanes a, Lanes b) noexcept { return a * b; }
inline Lanes ordered_sum(Lanes a, Lanes b) noexcept { return a + b; }
#endif

// Lane-wise and / or of masks (of truth values for a single element).
inline bool both(bool a, bool b) noexcept { return a && b; }
inline LaneMask both(LaneMask a, LaneMask b) noexcept { return a & b; }
inline bool either(bool a, bool b) noexcept { return a || b; }
inline LaneMask either(LaneMask a, LaneMask b) noexcept { return a | b; }

// Lane l of a mask (l = 0 for a single element).
inline bool lane_set(bool mask, int) noexcept { return mask; }
inline bool lane_set(LaneMask mask, int l) noexcept { return mask[l] != 0; }

// The correctly rounded square root, lane by lane. For registers, the
// instruction itself: the compiler's builtins for it are not known not to
// throw, which would give every routine that uses them unwinding data (a
// writable reference to the C++ runtime's personality routine).
inline double square_root(double v) noexcept { return __builtin_sqrt(v); }
inline Lanes square_root(Lanes v) noexcept {
#if ZUNVEK_LANES == 8
  Lanes r;
  __asm__("vsqrtpd %1, %0" : "=v"(r) : "v"(v));
  return r;
#elif ZUNVEK_LANES == 4
  Lanes r;
  __asm__("vsqrtpd %1, %0" : "=x"(r) : "x"(v));
  return r;
#elif defined(__SSE2__)
  Lanes r;
  __asm__("sqrtpd %1, %0" : "=x"(r) : "x"(v));
  return r;
#else
  return Lanes{__builtin_sqrt(v[0]), __builtin_sqrt(v[1])};
#endif
}

// |v|: the sign bit cleared, everything else kept, as fabs does.
inline double magnitude(double v) noexcept { return __builtin_fabs(v); }
inline Lanes magnitude(Lanes v) noexcept {
  const LaneMask sign = (LaneMask)splat<Lanes>(-0.0);
  return (Lanes)((LaneMask)v & ~sign);
}

// Two registers side by side, the step of the block loops: 2 * kLanes
// elements, with AVX2 one whole 64-byte cache line of every column (with
// AVX-512 two, a whole line per register). A loop that reads or writes
// many columns at once (3 per node for coor) then finishes each line it
// touches in one step; with half lines, a block size that is a power of
// two would put all those columns in the same cache set, and every line
// would be evicted before its second half is used.
struct Twin {
  Lanes lo, hi;
};
struct TwinMask {
  LaneMask lo, hi;
};

#define ZUNVEK_TWIN_ARITHMETIC(op)                                                    \
  inline Twin operator op(Twin a, Twin b) noexcept { return {a.lo op b.lo, a.hi op b.hi}; } \
  inline Twin operator op(Twin a, double b) noexcept { return {a.lo op b, a.hi op b}; }     \
  inline Twin operator op(double a, Twin b) noexcept { return {a op b.lo, a op b.hi}; }
ZUNVEK_TWIN_ARITHMETIC(+)
ZUNVEK_TWIN_ARITHMETIC(-)
ZUNVEK_TWIN_ARITHMETIC(*)
ZUNVEK_TWIN_ARITHMETIC(/)
#undef ZUNVEK_TWIN_ARITHMETIC

inline Twin operator-(Twin a) noexcept { return {-a.lo, -a.hi}; }

#define ZUNVEK_TWIN_COMPARISON(op)                                                    \
  inline TwinMask operator op(Twin a, Twin b) noexcept { return {a.lo op b.lo, a.hi op b.hi}; }
ZUNVEK_TWIN_COMPARISON(<)
ZUNVEK_TWIN_COMPARISON(<=)
ZUNVEK_TWIN_COMPARISON(>)
ZUNVEK_TWIN_COMPARISON(>=)
ZUNVEK_TWIN_COMPARISON(==)
ZUNVEK_TWIN_COMPARISON(!=)
#undef ZUNVEK_TWIN_COMPARISON

inline TwinMask both(TwinMask a, TwinMask b) noexcept { return {a.lo & b.lo, a.hi & b.hi}; }
inline TwinMask either(TwinMask a, TwinMask b) noexcept { return {a.lo | b.lo, a.hi | b.hi}; }

template <>
inline Twin load<Twin>(const double *at) noexcept {
  return {load<Lanes>(at), load<Lanes>(at + kLanes)};
}
inline void store(double *at, Twin v) noexcept {
  store(at, v.lo);
  store(at + kLanes, v.hi);
}
template <>
inline Twin splat<Twin>(double c) noexcept {
  return {splat<Lanes>(c), splat<Lanes>(c)};
}
inline Twin select(TwinMask take_a, Twin a, Twin b) noexcept {
  return {select(take_a.lo, a.lo, b.lo), select(take_a.hi, a.hi, b.hi)};
}
inline bool lane_set(TwinMask mask, int l) noexcept {
  return l < kLanes ? lane_set(mask.lo, l) : lane_set(mask.hi, l - kLanes);
}
inline Twin ordered_product(Twin a, Twin b) noexcept {
  return {ordered_product(a.lo, b.lo), ordered_product(a.hi, b.hi)};
}
inline Twin ordered_sum(Twin a, Twin b) noexcept {
  return {ordered_sum(a.lo, b.lo), ordered_sum(a.hi, b.hi)};
}
inline Twin square_root(Twin v) noexcept { return {square_root(v.lo), square_root(v.hi)}; }
inline Twin magnitude(Twin v) noexcept { return {magnitude(v.lo), magnitude(v.hi)}; }

// v, held in a register from here on: a value loaded once and used by
// several products is then not loaded again for each (which the compiler
// does with 512-bit registers, where the loads then bound the sums). The
// value itself is untouched; for the narrower paths this is v as it is.
inline double in_register(double v) noexcept { return v; }
inline Lanes in_register(Lanes v) noexcept {
#if ZUNVEK_LANES == 8
  __asm__("" : "+v"(v));
#endif
  return v;
}
inline Twin in_register(Twin v) noexcept { return {in_register(v.lo), in_register(v.hi)}; }

// Elements per step of the block loops.
inline constexpr int kStep = 2 * kLanes;

// Node columns that one step of a sum over nodes reads, besides the one or
// two columns it accumulates in. When the block size is a power of two,
// all columns of a block array fall into the same cache set; a step that
// touched more lines of one set than it has ways (8 on current x86-64
// cores) would evict them before use.
inline constexpr int kNodesPerStep = 6;

// Whether v is a finite number, lane by lane, from its exponent bits: no
// floating-point comparison, so a NaN raises nothing here.
inline bool is_finite(double v) noexcept { return __builtin_isfinite(v); }
inline LaneMask is_finite(Lanes v) noexcept {
  const LaneMask exponent = (LaneMask)splat<Lanes>(__builtin_inf());
  return ((LaneMask)v & exponent) != exponent;
}
inline TwinMask is_finite(Twin v) noexcept { return {is_finite(v.lo), is_finite(v.hi)}; }

// Whether every lane of a mask is set (for a branch around a rare case).
inline bool all_lanes(bool mask) noexcept { return mask; }
inline bool all_lanes(LaneMask mask) noexcept {
#if ZUNVEK_LANES == 8
  // The sign bits into a mask register, then all eight of them.
  unsigned bits;
  __asm__("vpmovq2m %1, %%k1\n\tkmovb %%k1, %0" : "=r"(bits) : "v"(mask) : "k1");
  return bits == 0xff;
#elif ZUNVEK_LANES == 4
  int bits;
  __asm__("vmovmskpd %1, %0" : "=r"(bits) : "x"((Lanes)mask));
  return bits == 0xf;
#elif defined(__SSE2__)
  int bits;
  __asm__("movmskpd %1, %0" : "=r"(bits) : "x"((Lanes)mask));
  return bits == 0x3;
#else
  return mask[0] != 0 && mask[1] != 0;
#endif
}
inline bool all_lanes(TwinMask mask) noexcept { return all_lanes(mask.lo) && all_lanes(mask.hi); }

// Elements from the start of a block array until anchor + e is aligned to
// a whole step (at most n; none if the anchor is not aligned for double).
inline Index elements_to_step_boundary(Index n, const double *anchor) noexcept {
  constexpr std::uintptr_t kBytes = sizeof(Twin);
  const auto address = reinterpret_cast<std::uintptr_t>(anchor);
  if (address % sizeof(double) != 0) return 0;
  const auto lead = static_cast<Index>((kBytes - address % kBytes) % kBytes / sizeof(double));
  return lead < n ? lead : n;
}

// Whether a step that touches `columns` columns of a block array of n
// elements would put more lines into one cache set than it has ways: the
// columns lie 8 * n bytes apart, so a block size with a large power of two
// in it maps them onto few sets (a multiple of 512 onto one). The L1 data
// caches of current x86-64 cores have 64 sets of 8 ways.
inline bool crowds_cache_sets(Index n, Index columns) noexcept {
  constexpr Index kSets = 64, kWays = 8, kLine = 64;
  const Index stride = n * static_cast<Index>(sizeof(double));
  Index sets = kSets;  // a stride of no whole number of lines spreads the columns
  if (stride % kLine == 0) {
    // The columns visit kSets / gcd(kSets, lines per stride) sets.
    Index a = kSets, b = (stride / kLine) % kSets;
    while (b != 0) {
      const Index r = a % b;
      a = b;
      b = r;
    }
    sets = kSets / a;
  }
  return columns > sets * kWays;
}

// Runs step(V{}, e) for every element e of a block of n: first the
// elements before anchor + e (the entry of element e in the column the
// loop moves most data through) is aligned to a whole step, then V = Twin
// for kStep elements at a time, then the elements left over. Elements
// outside whole steps go one register (V = Lanes) at a time where a whole
// aligned register fits, otherwise one by one (V = double). The registers
// of a step then never straddle a cache line in that column, nor in any
// column aligned like it (all columns of a block array are when nel is a
// multiple of kStep): a straddling access costs two. Flattened: the steps
// are inlined into the loops whatever their size (a step left out of line
// would pass its registers through memory).
template <typename Step>
[[gnu::flatten]] inline void for_each_element(Index n, const double *anchor, Step &&step) noexcept {
  const Index lead = elements_to_step_boundary(n, anchor);
  Index e = 0;
  for (; e < lead && (lead - e) % kLanes != 0; ++e) step(0.0, e);
  for (; e < lead; e += kLanes) step(Lanes{}, e);
  for (; e + kStep <= n; e += kStep) step(Twin{}, e);
  for (; e + kLanes <= n; e += kLanes) step(Lanes{}, e);
  for (; e < n; ++e) step(0.0, e);
}

// Runs strip(first, count) over consecutive strips that cover a block of
// n: the elements before anchor + e reaches a step boundary (see
// for_each_element), then `length` elements at a time, so that every strip
// but the first starts on a boundary.
template <typename Strip>
[[gnu::flatten]] inline void for_each_strip(Index n, const double *anchor, Index length,
                                            Strip &&strip) noexcept {
  Index first = elements_to_step_boundary(n, anchor);
  if (first > 0) strip(Index{0}, first);
  for (; first < n; first += length) strip(first, n - first < length ? n - first : length);
}

}  // namespace zunvek::ZUNVEK_PATH
