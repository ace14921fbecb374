// Bound to the stand-in kernel, ebuja0 forms the Jacobians in registers.
// Whatever it does, its bits must be those of the stated calls: e_dzero on
// jac, then e_daxpy per node, global and natural coordinate, made here
// directly on the same kernel. Every element type's derivative table, block
// sizes of every loop class, starts off the cache-line grid, and inputs
// whose products and sums meet NaN in both operands (distinct payloads),
// infinities, -0, overflow and subnormals. Where jac overlaps coor or dnat,
// the calls' result (which then reads entries already written) is the one
// to give.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "tests/harness.hpp"
#include "zunvek_elem.h"
#include "zunvek_kernel.h"

namespace {

using zunvek::testing::same_bits;

using zunvek::catalogue::ElementRoutine;

// Every lead, step and tail length of the block loops, and sizes about
// powers of two up to 1100.
std::vector<int> block_sizes() {
  std::vector<int> sizes;
  for (int n = 1; n <= 40; ++n) sizes.push_back(n);
  for (int n : {63, 64, 65, 100, 127, 128, 129, 255, 256, 257, 511, 512, 513, 520, 1023, 1024,
                1025, 1032, 1100})
    sizes.push_back(n);
  return sizes;
}

double from_bits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Quiet NaNs of both signs with distinct payloads, a signalling NaN,
// infinities, -0, values whose products overflow, subnormals.
double special(std::uint64_t q) {
  switch (q % 10) {
    case 0: return from_bits(0x7ff8000000000000ULL | (0x100 + q));
    case 1: return from_bits(0xfff8000000000000ULL | (0x2000 + q));
    case 2: return from_bits(0x7ff0000000000000ULL | (0x30 + q));  // signalling
    case 3: return __builtin_inf();
    case 4: return -__builtin_inf();
    case 5: return -0.0;
    case 6: return 1e300;
    case 7: return -1e300;
    case 8: return 4.9e-324;
    default: return -2.5e-310;
  }
}

// Doubles from a 64-byte boundary plus `shift` entries.
struct Placed {
  std::vector<double> store;
  double *data;
  Placed(std::size_t count, int shift) : store(count + 16) {
    auto at = reinterpret_cast<std::uintptr_t>(store.data());
    const std::size_t lead = (64 - at % 64) % 64 / sizeof(double);
    data = store.data() + lead + shift;
  }
};

// ebuja0 as stated, on the kernel of this process.
void by_calls(int nel, int ndim, int nnode, const double *coor, const double *dnat,
              double *jac) {
  const int one = 1, count = nel * ndim * ndim;
  e_dzero(&count, jac, &one);
  for (int k = 0; k < nnode; ++k)
    for (int j = 0; j < ndim; ++j)
      for (int i = 0; i < ndim; ++i)
        e_daxpy(&nel, &dnat[i + k * ndim], coor + static_cast<std::size_t>(j + 3 * k) * nel, &one,
                jac + static_cast<std::size_t>(i + j * ndim) * nel, &one);
}

bool same_array(const double *a, const double *b, std::size_t count, std::string *where) {
  for (std::size_t q = 0; q < count; ++q)
    if (!same_bits(a[q], b[q])) {
      *where = "entry " + std::to_string(q);
      return false;
    }
  return true;
}

TEST(JacobianInRegisters, SameBitsAsTheCallsForEveryTypeSizeAndStart) {
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> unit(-2.0, 2.0);
  for (const zunvek::catalogue::Element &type : zunvek::catalogue::elements()) {
    SCOPED_TRACE(type.name);
    const int ndim = type.dim, nnode = type.nodes;
    // The routine's derivative table at its first built-in point, and a
    // second one with special values in it.
    std::vector<double> plain(static_cast<std::size_t>(ndim) * nnode);
    {
      int iopt = EBOPT_DERIV, iface = 0, ncol = nnode, ldres = ndim, ipt = 1;
      double xi[3], wgt;
      ASSERT_EQ(type.routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, plain.data(), nullptr),
                ZUNVEK_DONE);
    }
    std::vector<double> spiked = plain;
    for (std::size_t q = 0; q < spiked.size(); q += 3) spiked[q] = special(q);
    for (int nel : block_sizes()) {
      const int shift_coor = nel % 8, shift_jac = (3 * nel + 5) % 8;
      const std::size_t ncoor = static_cast<std::size_t>(nel) * 3 * nnode;
      const std::size_t njac = static_cast<std::size_t>(nel) * ndim * ndim;
      Placed coor(ncoor, shift_coor);
      for (std::size_t q = 0; q < ncoor; ++q)
        coor.data[q] = random() % 7 == 0 ? special(random()) : unit(random);
      for (const std::vector<double> *dnat : {&plain, &spiked}) {
        Placed fused(njac, shift_jac), called(njac, shift_jac);
        for (std::size_t q = 0; q < njac; ++q) fused.data[q] = called.data[q] = -7.0;
        ebuja0(&nel, &ndim, &nnode, coor.data, dnat->data(), fused.data);
        by_calls(nel, ndim, nnode, coor.data, dnat->data(), called.data);
        std::string where;
        ASSERT_TRUE(same_array(fused.data, called.data, njac, &where))
            << "nel " << nel << (dnat == &spiked ? ", special derivatives, " : ", ") << where;

        // ebujac and ebudnx assemble the same way before inverting.
        std::vector<double> det(nel), det_called(nel);
        ebujac(&nel, &ndim, &nnode, coor.data, dnat->data(), fused.data, det.data());
        ebuinj(&nel, &ndim, called.data, det_called.data());
        ASSERT_TRUE(same_array(fused.data, called.data, njac, &where)) << "ebujac, nel " << nel;
        ASSERT_TRUE(same_array(det.data(), det_called.data(), det.size(), &where));
        std::vector<double> dglob(static_cast<std::size_t>(nel) * ndim * nnode);
        const int nfun = nnode;
        ebudnx(&nel, &ndim, &nnode, &nfun, coor.data, dnat->data(), dglob.data(), fused.data,
               det.data());
        ASSERT_TRUE(same_array(fused.data, called.data, njac, &where)) << "ebudnx, nel " << nel;
        ASSERT_TRUE(same_array(det.data(), det_called.data(), det.size(), &where));
      }
    }
  }
}

// jac inside coor or over dnat: the updates read what earlier updates (or
// the zeroing) wrote, and the routine gives exactly that.
TEST(JacobianInRegisters, OverlappingJacobianGivesWhatTheCallsGive) {
  struct Case {
    const char *what;
    int ndim, nnode, nel;
    std::size_t jac_at;    // offset of jac in the shared buffer
    std::size_t coor_at;   // of coor
    std::size_t dnat_at;   // of dnat
  };
  const Case cases[] = {
      {"jac on coor's first columns", 3, 8, 13, 0, 0, 2000},
      {"jac inside coor, shifted", 2, 4, 9, 17, 3, 2000},
      {"jac ending inside coor", 3, 20, 17, 0, 100, 3000},
      {"dnat inside jac", 3, 10, 11, 500, 0, 530},
      {"dnat starting where jac ends less one", 2, 6, 5, 400, 0, 400 + 5 * 4 - 1},
      {"disjoint, adjacent", 3, 8, 7, 7 * 3 * 8, 0, 2000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> fused(4000), called;
    std::mt19937_64 random(c.nel);
    std::uniform_real_distribution<double> unit(-2.0, 2.0);
    for (double &v : fused) v = unit(random);
    called = fused;
    ebuja0(&c.nel, &c.ndim, &c.nnode, fused.data() + c.coor_at, fused.data() + c.dnat_at,
           fused.data() + c.jac_at);
    by_calls(c.nel, c.ndim, c.nnode, called.data() + c.coor_at, called.data() + c.dnat_at,
             called.data() + c.jac_at);
    std::string where;
    EXPECT_TRUE(same_array(fused.data(), called.data(), fused.size(), &where)) << where;
  }
}

}  // namespace
