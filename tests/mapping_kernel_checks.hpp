// Shared by the hosts that define one of the kernel's vector routines
// (override_mapping_update_only.cpp, override_mapping_zeroing_only.cpp):
// a small block of every dimension, and the values the stated calls give,
// summed here in their order (finite inputs, so the bits are the operators').
#pragma once

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "zunvek_elem.h"

namespace zunvek::testing {

struct JacobianBlock {
  int nel, ndim, nnode;
  std::vector<double> coor;  // (nel, 3, nnode)
  std::vector<double> dnat;  // (ndim, nnode)

  JacobianBlock(int nel_, int ndim_, int nnode_)
      : nel(nel_), ndim(ndim_), nnode(nnode_),
        coor(static_cast<std::size_t>(nel_) * 3 * nnode_),
        dnat(static_cast<std::size_t>(ndim_) * nnode_) {
    for (std::size_t q = 0; q < coor.size(); ++q) coor[q] = 0.5 * static_cast<double>(q % 37) - 3.0;
    for (std::size_t q = 0; q < dnat.size(); ++q) dnat[q] = 0.25 * static_cast<double>(q) - 1.0;
  }

  std::size_t entries() const { return static_cast<std::size_t>(nel) * ndim * ndim; }
  const double *column(int j, int k) const { return &coor[static_cast<std::size_t>(j + 3 * k) * nel]; }

  // jac(e, i, j) = 0 + dnat(i, 1)*coor(e, j, 1) + ..., k ascending.
  std::vector<double> jacobians() const {
    std::vector<double> jac(entries(), 0.0);
    for (int k = 0; k < nnode; ++k)
      for (int j = 0; j < ndim; ++j)
        for (int i = 0; i < ndim; ++i)
          for (int e = 0; e < nel; ++e)
            jac[e + static_cast<std::size_t>(i + j * ndim) * nel] =
                jac[e + static_cast<std::size_t>(i + j * ndim) * nel] +
                dnat[i + k * ndim] * column(j, k)[e];
    return jac;
  }
};

// The routines that assemble Jacobians: ebuja0, and ebujac and ebudnx,
// which assemble before they invert. Each call leaves the assembled (or
// inverted) Jacobians in jac.
enum class Assembler { kEbuja0, kEbujac, kEbudnx };

inline const char *name_of(Assembler a) {
  return a == Assembler::kEbuja0 ? "ebuja0" : a == Assembler::kEbujac ? "ebujac" : "ebudnx";
}

// Calls the routine on the block into jac (det and dglob as it needs);
// ebuja0's result must be the block's Jacobians, bit for bit.
inline void assemble(Assembler routine, const JacobianBlock &block, std::vector<double> &jac,
                     std::vector<double> &det, std::vector<double> &dglob) {
  const int ndim = block.ndim;
  if (routine == Assembler::kEbuja0) {
    ebuja0(&block.nel, &ndim, &block.nnode, block.coor.data(), block.dnat.data(), jac.data());
    const std::vector<double> expected = block.jacobians();
    for (std::size_t q = 0; q < jac.size(); ++q) ASSERT_EQ(jac[q], expected[q]) << q;
  } else if (routine == Assembler::kEbujac) {
    ebujac(&block.nel, &ndim, &block.nnode, block.coor.data(), block.dnat.data(), jac.data(),
           det.data());
  } else {
    ebudnx(&block.nel, &ndim, &block.nnode, &block.nnode, block.coor.data(), block.dnat.data(),
           dglob.data(), jac.data(), det.data());
  }
}

}  // namespace zunvek::testing
