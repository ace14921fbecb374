/*
 * Makes a failure on one rank a failure on all of them, so that no rank goes on to wait in a
 * collective call the others never reach. Each rank turns its exception into a kind and a message,
 * a reduction picks the worst, and its message is broadcast and thrown again everywhere.
 * PETSC_COMM_WORLD must be usable before any of this runs.
 */
#include "ranks_together.hpp"

#include <petscsys.h>

#include <new>
#include <string>

#include "element_types.hpp"
#include "input_error.hpp"
#include "output_file.hpp"
#include "sparse_cholesky.hpp"

namespace elasticity {

Ranks::Ranks() {
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
  MPI_Comm_size(PETSC_COMM_WORLD, &size);
}
namespace {

// The kinds of failure by the exit status they lead to (worst last).
enum Kind : int { none = 0, input = 1, output = 2, solver = 3, memory = 4 };

// The message is dropped for memory, as bad_alloc carries none.
[[noreturn]] void throw_again(int kind, const std::string &message) {
  switch (kind) {
    case input: throw host_common::InputError(message);
    case output: throw host_common::OutputError(message);
    case memory: throw std::bad_alloc();
    default: throw host_common::SolverError(message);
  }
}

}  // namespace

// Collective: ranks with `here` false skip the work but must still call this, or the reduction
// below would hang.
void on_every_rank_alike(const std::function<void()> &work, bool here) {
  int kind = none;
  std::string message;
  if (here) try {
      work();
    } catch (const host_common::InputError &e) {
      kind = input;
      message = e.what();
    } catch (const host_common::OutputError &e) {
      kind = output;
      message = e.what();
    } catch (const host_common::SolverError &e) {
      kind = solver;
      message = e.what();
    } catch (const host_common::LibraryError &e) {
      kind = solver;
      message = "a library routine reported an error: " + e.what;
    } catch (const std::bad_alloc &) {
      // Caught ahead of std::exception, its base class, which would otherwise report it as a
      // solver failure.
      kind = memory;
    } catch (const std::exception &e) {
      kind = solver;
      message = std::string("an unexpected failure: ") + e.what();
    }
  int rank = 0;
  MPI_Comm_rank(PETSC_COMM_WORLD, &rank);
  // The worst kind, from the lowest rank that has it (MAXLOC keeps the
  // lowest index among equal values).
  struct {
    // MPI_2INT expects the value first and the index second. With kinds 0, 3, 1, 3 on ranks 0 to
    // 3, every rank gets {3, 1}.
    int kind, rank;
  } in{kind, rank}, out{none, 0};
  MPI_Allreduce(&in, &out, 1, MPI_2INT, MPI_MAXLOC, PETSC_COMM_WORLD);
  if (out.kind == none) return;
  // The length goes first so that the other ranks can size their buffers before the text arrives.
  unsigned long length = message.size();
  MPI_Bcast(&length, 1, MPI_UNSIGNED_LONG, out.rank, PETSC_COMM_WORLD);
  message.resize(length);
  MPI_Bcast(message.data(), static_cast<int>(length), MPI_CHAR, out.rank, PETSC_COMM_WORLD);
  throw_again(out.kind, message);
}

}  // namespace elasticity
