#include "solver_blas.hpp"

#include <dlfcn.h>

#include <cstdlib>

#if ZUNVEK_HAVE_OPENBLAS
extern "C" {
void openblas_set_num_threads(int threads);
int openblas_get_num_threads(void);
}
#endif

namespace host_common {

std::string solver_blas() {
#if ZUNVEK_HAVE_OPENBLAS
  const int threads = openblas_get_num_threads();
  return "OpenBLAS, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
#else
  return "reference BLAS";
#endif
}

void solver_threads() {
  // The OpenMP runtime CHOLMOD was built with, if any, as it is bound in
  // this process; a host need not link one of its own.
  using SetDynamic = void (*)(int);
  if (const auto set_dynamic = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic")))
    set_dynamic(1);
#if ZUNVEK_HAVE_OPENBLAS
  if (!std::getenv("OPENBLAS_NUM_THREADS")) openblas_set_num_threads(1);
#endif
}

void solver_blas_single_thread() {
#if ZUNVEK_HAVE_OPENBLAS
  openblas_set_num_threads(1);
#endif
}

}  // namespace host_common
