/** \file
 * zunvek_kernel.h - the math kernel ZUNVEKMathKernel.
 *
 * The element library ZUNVekElemShared calls these nine routines, and only
 * these, through the dynamic linker. This project ships a stand-in kernel
 * with exactly these contracts; a host solver may supply its own library of
 * the same name, or define the same symbols in its executable, and its
 * routines are the ones called. The stand-in also exports
 * zunvek_standin_e_daxpy and zunvek_standin_e_dzero, aliases of its own
 * e_daxpy and e_dzero by which the element library recognises them (see
 * ebuja0); a host's kernel must not define these two names.
 *
 * Every argument is passed by address except the message length of ehrprog.
 * Matrices are column-major. Vectors with increment inc have their k-th entry
 * (k = 1..n) at offset (k-1)*inc.
 */
#ifndef ZUNVEK_KERNEL_H
#define ZUNVEK_KERNEL_H

#if defined(_WIN32)
#  if defined(ZUNVEK_BUILDING_KERNEL)
#    define ZUNVEK_KERNEL_API __declspec(dllexport)
#  else
#    define ZUNVEK_KERNEL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define ZUNVEK_KERNEL_API __attribute__((visibility("default")))
#else
#  define ZUNVEK_KERNEL_API
#endif

#ifdef __cplusplus
#  define ZUNVEK_NOEXCEPT noexcept
extern "C" {
#else
#  define ZUNVEK_NOEXCEPT
#endif

/** \defgroup kernel_errors Error reporting
 *
 * The element routines call ehrprog for an invalid point number, option code
 * or face/edge number:
 *   value   address of the offending value in the caller's own argument;
 *           the handler may correct it in place.
 *   text    the message, NOT terminated: exactly `length` characters.
 *   errctx  the caller's error context, handed on unchanged.
 *   length  the message length, by value.
 * Result: 1 = abort (the element routine returns 1 at once); any other value
 * = go on (the routine re-reads a point or face/edge number through `value`).
 *
 * This kernel gives errctx a meaning:
 *   NULL            one line "ZUNVEKMathKernel: <text> (value <v>)" goes to
 *                   stderr and the answer is 1 (abort).
 *   non-NULL        it points to a zunvek_error_handler; its `handle` is
 *                   called with the handler itself and the report, and its
 *                   answer is returned (a NULL `handle` answers 1).
 * Error handling is thus chosen per call, with no global state, and is as
 * thread-safe as the handler the host supplies.
 * @{ */
/** The stand-in kernel's per-call error handler, passed as errctx. */
typedef struct zunvek_error_handler zunvek_error_handler;
/** See zunvek_error_handler. */
struct zunvek_error_handler {
  /** Called with the handler itself and ehrprog's report; answers 1 to
   * abort, anything else to go on. */
  int (*handle)(zunvek_error_handler *self, int *value, const char *text,
                int length);
  void *user; /**< free for the host */
};

/** The error routine: reports an invalid value (above).
 * \status the answer: 1 abort, anything else go on. */
ZUNVEK_KERNEL_API int ehrprog(int *value, const char *text, void *errctx,
                              int length) ZUNVEK_NOEXCEPT;

/** @} */

/** \defgroup kernel_vectors Vector routines
 * n <= 0 does nothing.
 * @{ */

/** x(k) := 0, k = 1..n.
 * \status none: the routine cannot fail. */
ZUNVEK_KERNEL_API void e_dzero(const int *n, double *x,
                               const int *incx) ZUNVEK_NOEXCEPT;
/** ix(k) := 0 for 32-bit integers.
 * \status none: the routine cannot fail. */
ZUNVEK_KERNEL_API void e_izero(const int *n, int *ix,
                               const int *incx) ZUNVEK_NOEXCEPT;
/** y(k) := x(k) as an exact copy of each 8-byte word, with no assumption of
 * double alignment: the element library also moves integer tables through
 * it, two 32-bit integers per word (such words read as denormal doubles).
 * \status none: the routine cannot fail. */
ZUNVEK_KERNEL_API void e_dcopy(const int *n, const double *x, const int *incx,
                               double *y, const int *incy) ZUNVEK_NOEXCEPT;
/** iy(k) := ix(k).
 * \status none: the routine cannot fail. */
ZUNVEK_KERNEL_API void e_icopy(const int *n, const int *ix, const int *incx,
                               int *iy, const int *incy) ZUNVEK_NOEXCEPT;
/** y(k) := y(k) + a*x(k), the product rounded before the sum.
 * \status none: the routine cannot fail. */
ZUNVEK_KERNEL_API void e_daxpy(const int *n, const double *a, const double *x,
                               const int *incx, double *y,
                               const int *incy) ZUNVEK_NOEXCEPT;

/** @} */

/** \defgroup kernel_matrices Small dense matrices
 * @{ */

/** A (n x n, leading dimension lda) := its inverse. mode is 1.
 * This kernel: LU factorisation with partial pivoting (LAPACK dgetrf and
 * dgetri). On return *d holds the determinant from the factorisation and *m
 * the LAPACK info (0 = done; > 0 = exactly singular, A then holds the LU
 * factors; < 0 = bad argument). The element library reads neither.
 * \status none: the routine cannot fail. */
ZUNVEK_KERNEL_API void eaxinv(const int *mode, const int *n, const int *lda,
                              double *d, int *m, double *a) ZUNVEK_NOEXCEPT;

/** C (l x n, ld l) := A (l x m, ld l) * B (m x n, ld m); C is overwritten and
 * must not overlap A or B. Each entry is summed over the inner index in
 * ascending order starting from 0.
 * \status none: the routine cannot fail. */
ZUNVEK_KERNEL_API void eaxmmp(const int *l, const int *m, const int *n,
                              const double *a, const double *b,
                              double *c) ZUNVEK_NOEXCEPT;

/** Eigen-decomposition of the symmetric n x n matrix whose upper triangle is
 * packed by columns in P (n(n+1)/2 values; destroyed). mode is 1.
 * lam(k) := eigenvalues in ascending order; V (ld n) := orthonormal
 * eigenvectors, column k for lam(k); work: scratch of at least 3n values.
 * This kernel: LAPACK dspev. Result 0 = done; 1 = failure, with *ierr set
 * nonzero (the LAPACK info). A zero matrix succeeds (all eigenvalues 0).
 * \status 0 done; 1 failure, with *ierr set. */
ZUNVEK_KERNEL_API int eaxeig(const int *n, const int *mode, double *p,
                             double *lam, double *v, double *work,
                             int *ierr) ZUNVEK_NOEXCEPT;

/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZUNVEK_KERNEL_H */
