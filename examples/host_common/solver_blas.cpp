#include "solver_blas.hpp"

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

void solver_blas_single_thread() {
#if ZUNVEK_HAVE_OPENBLAS
  openblas_set_num_threads(1);
#endif
}

}  // namespace host_common
