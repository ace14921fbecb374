// Prints what the dispatched routines of this process are and what they
// compute, for the dispatch test to compare between a run on the CPU's own
// path and runs with AVX-512 or AVX2 masked (test_dispatch_paths.cpp).
//
// Output, one item per line:
//   avx2 0|1                    whether the C library reports AVX2 active
//   avx512 0|1                  whether it reports AVX-512 F, DQ and VL
//                               active (with AVX2: the 512-bit path)
//   entry <name> <offset>       where the dynamic linker bound the routine,
//                               as an offset into its library
//   case <name> <hash>          64-bit FNV-1a hash of the bits of every
//                               output of one call (or one series of calls)
// Inputs are fixed pseudo-random blocks of every size class the loops
// distinguish, with singular, degenerate, flagged and non-finite elements
// mixed in; every block case also runs element by element, into the same
// layout, as case <name>/alone.
//
// Built for Windows, the same cases run on the DLLs (under Wine in the
// tests), whose case lines must equal the Linux run's: there the DLLs have
// one path, so the avx2 and avx512 lines read "-", and entries are offsets into
// the DLL that exports the routine.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/platform/x86.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "zunvek_elem.h"
#include "zunvek_kernel.h"

namespace {

using Values = std::vector<double>;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Hash {
  std::uint64_t value = 1469598103934665603ULL;
  void add(const void *data, std::size_t bytes) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (std::size_t q = 0; q < bytes; ++q) value = (value ^ p[q]) * 1099511628211ULL;
  }
  void add(const Values &v) { add(v.data(), v.size() * sizeof(double)); }
  void add(const std::vector<int> &v) { add(v.data(), v.size() * sizeof(int)); }
};

void report(const std::string &name, const Hash &hash) {
  std::printf("case %s %016llx\n", name.c_str(), static_cast<unsigned long long>(hash.value));
}

Values random_values(std::size_t count, std::mt19937 &random, double low, double high) {
  std::uniform_real_distribution<double> value(low, high);
  Values out(count);
  for (double &v : out) v = value(random);
  return out;
}

// Entry q of element e of a block array with `per` entries per element.
double &at(Values &block, int nel, int e, int q) {
  return block[static_cast<std::size_t>(e) + static_cast<std::size_t>(q) * nel];
}

// Node coordinates (nel, 3, nnode) near a random affine image of random
// nodes, with some elements broken: collapsed, NaN, tiny, huge, infinite.
Values broken_coordinates(int nel, int nnode, std::mt19937 &random) {
  Values nodes = random_values(3 * static_cast<std::size_t>(nnode), random, -1.0, 1.0);
  Values coor(static_cast<std::size_t>(nel) * 3 * nnode);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int e = 0; e < nel; ++e) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] = (i == j ? 1.5 : 0.0) + 0.4 * unit(random);
    double scale = 1.0;
    if (e % 11 == 4) scale = 1e-15;
    if (e % 13 == 7) scale = 1e120;
    for (int k = 0; k < nnode; ++k)
      for (int c = 0; c < 3; ++c) {
        double x = 0.1 * unit(random) + c;
        for (int i = 0; i < 3; ++i) x += a[c][i] * nodes[i + 3 * k];
        at(coor, nel, e, c + 3 * k) = x * scale;
      }
    if (e % 7 == 3)
      for (int k = 1; k < nnode; ++k)
        for (int c = 0; c < 3; ++c) at(coor, nel, e, c + 3 * k) = at(coor, nel, e, c);
    if (e % 17 == 9) at(coor, nel, e, 1) = kNan;
    if (e % 19 == 12) at(coor, nel, e, 2 + 3 * (nnode - 1)) = kInf;
  }
  return coor;
}

// Element e of a block array with `per` entries per element, as a block of
// one, and back.
Values element_of(const Values &block, int nel, int per, int e) {
  Values one(per);
  for (int q = 0; q < per; ++q) one[q] = block[e + static_cast<std::size_t>(q) * nel];
  return one;
}
void put_element(Values &block, int nel, const Values &one, int e) {
  for (std::size_t q = 0; q < one.size(); ++q) block[e + q * nel] = one[q];
}

const int kBlockSizes[] = {1, 3, 7, 8, 9, 16, 17, 33, 64, 100, 129};

void mapping_cases(std::mt19937 &random) {
  for (int ndim = 1; ndim <= 3; ++ndim) {
    for (int nnode : {ndim + 1, 8, 20}) {
      const int nfun = nnode + (nnode == 8 ? 2 : 0);
      const Values dnat = random_values(static_cast<std::size_t>(ndim) * nfun, random, -1.0, 1.0);
      const Values shp = random_values(nnode, random, -0.5, 1.0);
      for (int nel : kBlockSizes) {
        const std::string name = "mapping/" + std::to_string(ndim) + "d/" + std::to_string(nnode) +
                                 "/" + std::to_string(nel);
        const Values coor = broken_coordinates(nel, nnode, random);
        auto run = [&](const Values &c, int n, Values &dglob, Values &jac, Values &det, Values &pos) {
          dglob.assign(static_cast<std::size_t>(n) * ndim * nfun, -7.0);
          jac.assign(static_cast<std::size_t>(n) * ndim * ndim, -7.0);
          det.assign(n, -7.0);
          pos.assign(3 * static_cast<std::size_t>(n), -7.0);
          ebudnx(&n, &ndim, &nnode, &nfun, c.data(), dnat.data(), dglob.data(), jac.data(), det.data());
          ebux(&n, &nnode, c.data(), shp.data(), pos.data());
        };
        auto jacobians = [&](const Values &c, int n, Values &jac, Values &det) {
          jac.assign(static_cast<std::size_t>(n) * ndim * ndim, -7.0);
          det.assign(n, -7.0);
          ebujac(&n, &ndim, &nnode, c.data(), dnat.data(), jac.data(), det.data());
        };
        Values dglob, jac, det, pos;
        run(coor, nel, dglob, jac, det, pos);
        Hash block;
        block.add(dglob), block.add(jac), block.add(det), block.add(pos);
        jacobians(coor, nel, jac, det);
        block.add(jac), block.add(det);
        report(name, block);
        Values all_dglob(dglob.size()), all_jac(jac.size()), all_det(det.size()), all_pos(pos.size());
        for (int e = 0; e < nel; ++e) {
          Values d, j, t, p;
          run(element_of(coor, nel, 3 * nnode, e), 1, d, j, t, p);
          put_element(all_dglob, nel, d, e), put_element(all_jac, nel, j, e);
          put_element(all_det, nel, t, e), put_element(all_pos, nel, p, e);
        }
        Hash alone;
        alone.add(all_dglob), alone.add(all_jac), alone.add(all_det), alone.add(all_pos);
        for (int e = 0; e < nel; ++e) {
          Values j, t;
          jacobians(element_of(coor, nel, 3 * nnode, e), 1, j, t);
          put_element(all_jac, nel, j, e), put_element(all_det, nel, t, e);
        }
        alone.add(all_jac), alone.add(all_det);
        report(name + "/alone", alone);
      }
    }
  }
  // Inversion by itself, in every order the library inverts explicitly and
  // one the kernel inverts, with singular and zero matrices mixed in.
  for (int ndim = 1; ndim <= 4; ++ndim) {
    for (int nel : kBlockSizes) {
      const int entries = ndim * ndim;
      Values jac = random_values(static_cast<std::size_t>(nel) * entries, random, -1.0, 1.0);
      for (int e = 0; e < nel; ++e) {
        if (e % 5 == 1)
          for (int j = 0; j < ndim; ++j) at(jac, nel, e, ndim > 1 ? 1 + j * ndim : 0) = 0.0;
        if (e % 6 == 2)
          for (int q = 0; q < entries; ++q) at(jac, nel, e, q) = 0.0;
        if (e % 9 == 4) at(jac, nel, e, 0) = kNan;
      }
      Values det(nel, -7.0);
      ebuinj(&nel, &ndim, jac.data(), det.data());
      Hash hash;
      hash.add(jac), hash.add(det);
      report("inverse/" + std::to_string(ndim) + "/" + std::to_string(nel), hash);
    }
  }
}

// Surface blocks: tangents from random derivative tables of nnode nodes,
// with collinear, collapsed, nearly parallel, tiny, huge and NaN elements.
Values broken_surfaces(int nel, int nnode, std::mt19937 &random) {
  Values coor = broken_coordinates(nel, nnode, random);
  for (int e = 0; e < nel; ++e) {
    if (e % 5 == 2)  // collinear
      for (int k = 0; k < nnode; ++k)
        for (int c = 0; c < 3; ++c) at(coor, nel, e, c + 3 * k) = c == 0 ? 0.5 * k : 0.0;
    if (e % 8 == 6)  // nearly parallel tangents
      for (int k = 0; k < nnode; ++k) at(coor, nel, e, 2 + 3 * k) = 1e-5 * k;
  }
  return coor;
}

void surface_cases(std::mt19937 &random) {
  for (int nnode : {3, 6, 8}) {
    for (int ld : {2, 3}) {
      const Values dnat = random_values(static_cast<std::size_t>(ld) * nnode, random, -1.0, 1.0);
      Values shp = random_values(nnode, random, 0.0, 1.0);
      shp[1] = 0.0;  // skipped by ebib3r
      for (int nel : kBlockSizes) {
        const std::string size = std::to_string(nnode) + "/" + std::to_string(ld) + "/" +
                                 std::to_string(nel);
        const Values coor = broken_surfaces(nel, nnode, random);
        const std::size_t frames = 9 * static_cast<std::size_t>(nel);
        std::vector<int> start_flags(nel);
        for (int e = 0; e < nel; ++e) start_flags[e] = e % 4 == 1 ? 1 : (e % 4 == 2 ? 5 : 0);

        // The reference frames of ebitri: the frames of a moved geometry,
        // some turned round.
        Values moved = coor;
        for (double &x : moved) x = x * 1.001 + 0.01;
        Values fref(frames);
        std::vector<int> scratch(nel);
        ebitrf(&nel, &ld, &nnode, moved.data(), dnat.data(), scratch.data(), fref.data());
        for (int e = 0; e < nel; e += 3)
          for (int c = 0; c < 3; ++c) at(fref, nel, e, 6 + c) = -at(fref, nel, e, 6 + c);
        if (nel > 5) at(fref, nel, 5, 7) = kNan;

        auto all = [&](const Values &c, int n, const Values &ref, std::vector<int> flags) {
          Hash hash;
          Values frame(9 * static_cast<std::size_t>(n), -7.0);
          ebimno(&n, &ld, &nnode, c.data(), dnat.data(), frame.data());
          hash.add(frame);
          ebimrf(&n, &ld, &nnode, c.data(), dnat.data(), frame.data());
          hash.add(frame);
          Values vloc(c.size(), -7.0), in_place = c;
          ebimcl(&n, &nnode, c.data(), frame.data(), vloc.data());
          ebimcl(&n, &nnode, in_place.data(), frame.data(), in_place.data());
          hash.add(vloc), hash.add(in_place);
          std::vector<int> f = flags;
          ebitno(&n, &ld, &nnode, c.data(), dnat.data(), f.data(), frame.data());
          hash.add(frame), hash.add(f);
          f = flags;
          ebitrf(&n, &ld, &nnode, c.data(), dnat.data(), f.data(), frame.data());
          hash.add(frame), hash.add(f);
          f = flags;
          Values turned(9 * static_cast<std::size_t>(n), -7.0);
          ebitri(&n, &ld, &nnode, c.data(), dnat.data(), f.data(), ref.data(), turned.data());
          hash.add(turned), hash.add(f);
          Values vunit(3 * static_cast<std::size_t>(n), -7.0), vlen(n, -7.0);
          ebib3r(&n, &nnode, c.data(), shp.data(), vunit.data(), vlen.data());
          hash.add(vunit), hash.add(vlen);
          return hash;
        };
        report("surface/" + size, all(coor, nel, fref, start_flags));
        // Element by element: the same outputs, hashed per element.
        Hash alone;
        for (int e = 0; e < nel; ++e) {
          const Hash one = all(element_of(coor, nel, 3 * nnode, e), 1, element_of(fref, nel, 9, e),
                               {start_flags[e]});
          alone.add(&one.value, sizeof one.value);
        }
        report("surface/" + size + "/alone", alone);
      }
    }
  }
}

void kernel_cases(std::mt19937 &random) {
  const int one = 1;
  for (int n = 0; n <= 40; ++n) {
    for (int gap : {-3, 0, 1, 2, 5, 15, 16, 17, 64}) {
      Values store = random_values(160, random, -3.0, 3.0);
      store[7] = kNan, store[50] = -kInf, store[90] = -0.0, store[91] = 4.9e-324;
      const double a = n % 3 == 0 ? -0.0 : 0.7;
      e_daxpy(&n, &a, store.data() + 40, &one, store.data() + 40 + gap, &one);
      Hash hash;
      hash.add(store);
      report("axpy/" + std::to_string(n) + "/" + std::to_string(gap), hash);
    }
  }
}

// NaN in both operands of the product or of the sum, with distinct
// payloads and signs: a's payload wins the product, the product's the sum, on every
// path and in every part of the loop (lead, whole steps, tail).
void kernel_nan_cases() {
  const int one = 1;
  auto nan_with = [](std::uint64_t payload, bool negative) {
    const std::uint64_t bits = (negative ? 0xfff8000000000000ULL : 0x7ff8000000000000ULL) | payload;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  for (int n : {1, 3, 4, 8, 15, 16, 17, 40}) {
    for (int start : {0, 1, 3}) {
      for (const double a : {nan_with(0x300, false), nan_with(0x301, true), 1.5}) {
        Values x(48), y(48);
        for (int k = 0; k < 48; ++k) {
          x[k] = k % 2 == 0 ? nan_with(0x100 + k, k % 4 == 0) : 0.5 + k;
          y[k] = k % 3 == 0 ? nan_with(0x200 + k, k % 6 == 0) : 2.0 - k;
        }
        e_daxpy(&n, &a, x.data() + start, &one, y.data() + start, &one);
        Hash hash;
        hash.add(y);
        report("axpy-nan/" + std::to_string(n) + "/" + std::to_string(start) + "/" +
                   std::to_string(a == a ? 0 : (std::signbit(a) ? 2 : 1)),
               hash);
      }
    }
  }
}

// The library file a resolved address lies in, and its offset there.
#if defined(_WIN32)
void print_entry(const char *name) {
  for (const char *dll : {"ZUNVekElemShared.dll", "ZUNVEKMathKernel.dll"}) {
    const HMODULE module = GetModuleHandleA(dll);
    const FARPROC address = module != nullptr ? GetProcAddress(module, name) : nullptr;
    if (address == nullptr) continue;
    std::printf("entry %s %s+%llx\n", name, dll,
                static_cast<unsigned long long>(reinterpret_cast<const char *>(address) -
                                                reinterpret_cast<const char *>(module)));
    return;
  }
  std::printf("entry %s missing\n", name);
}
#else
void print_entry(const char *name) {
  void *address = dlsym(RTLD_DEFAULT, name);
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) {
    std::printf("entry %s missing\n", name);
    return;
  }
  const char *file = std::strrchr(info.dli_fname, '/');
  std::printf("entry %s %s+%llx\n", name, file != nullptr ? file + 1 : info.dli_fname,
              static_cast<unsigned long long>(static_cast<const char *>(address) -
                                              static_cast<const char *>(info.dli_fbase)));
}
#endif

}  // namespace

int main() {
#if defined(_WIN32)
  std::printf("avx2 -\navx512 -\n");
#else
  std::printf("avx2 %d\n", CPU_FEATURE_ACTIVE(AVX2) ? 1 : 0);
  std::printf("avx512 %d\n", CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(AVX512F) &&
                                     CPU_FEATURE_ACTIVE(AVX512DQ) && CPU_FEATURE_ACTIVE(AVX512VL)
                                 ? 1
                                 : 0);
#endif
  for (const char *name : {"e_daxpy", "ebuja0", "ebuinj", "ebujac", "ebudnx", "ebux", "ebimno", "ebimrf",
                           "ebimcl", "ebitno", "ebitrf", "ebitri", "ebib3r"})
    print_entry(name);
  std::mt19937 random(2024);
  kernel_cases(random);
  kernel_nan_cases();
  mapping_cases(random);
  surface_cases(random);
  return 0;
}
