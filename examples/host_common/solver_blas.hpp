// The BLAS under the serial sparse Cholesky: OpenBLAS where it was found at
// configure time, linked by the host programs themselves (so the system's
// choice of libblas.so.3 does not decide it), else the reference BLAS the
// solver library was built against. The element library's math kernel has
// its reference LAPACK and BLAS linked in and is not affected either way.
#pragma once

#include <string>

namespace host_common {

// "OpenBLAS, N threads" or "reference BLAS".
std::string solver_blas();
// One thread per process: for MPI ranks, which share the cores.
void solver_blas_single_thread();

}  // namespace host_common
