// The BLAS and threads under the serial sparse Cholesky: OpenBLAS where it
// was found at configure time, linked by the host programs themselves (so
// the system's choice of libblas.so.3 does not decide it), else the
// reference BLAS the solver library was built against. The element
// library's math kernel has its reference LAPACK and BLAS linked in and is
// not affected either way.
#pragma once

#include <string>

namespace host_common {

// "OpenBLAS, N threads" or "reference BLAS".
std::string solver_blas();

// Before the first factorisation: OpenBLAS on one thread unless
// OPENBLAS_NUM_THREADS says otherwise, and the OpenMP teams CHOLMOD asks for
// sized by the OpenMP runtime to what the machine's load leaves free. On a
// shared machine, threads that wait actively for busy cores cost more than
// they bring. Measured here with up to 50 runnable threads on 15 cores: the
// 20-node hexahedra of level 4 took 125 s on OpenBLAS's default of a
// thread per core against 3.9 s on one; the shell host's default run 15.8 s
// on four threads against 3.7 s on one; only the largest factorisations
// gain from more (10-node tetrahedra of level 4: 6.1 s on four, 9.4 s on
// one).
void solver_threads();

// One thread per process: for MPI ranks, which share the cores.
void solver_blas_single_thread();

}  // namespace host_common
