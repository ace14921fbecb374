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

// Before the first factorisation: OpenBLAS on at most kSolverBlasThreads
// threads (OPENBLAS_NUM_THREADS, where set, decides instead), and the
// OpenMP teams CHOLMOD asks for sized by the OpenMP runtime to what the
// machine's load leaves free. On a shared machine, threads that wait
// actively for busy cores cost more than they bring: with up to 56
// runnable threads on 15 cores, the 20-node hexahedra of level 4 took 125 s
// with OpenBLAS's default of a thread per core against 3.9 s on one, and
// 10-node tetrahedra 6.1 s on four threads against 9.4 s on one.
void solver_threads();
constexpr int kSolverBlasThreads = 4;

// One thread per process: for MPI ranks, which share the cores.
void solver_blas_single_thread();

}  // namespace host_common
