// Work that may fail on some ranks ended alike on every rank: the failure
// of the lowest rank that met the worst one is thrown again on every rank,
// as the same kind of error with the same message, so that every rank
// leaves the collective work that follows at once and ends with the same
// status. Built with PETSc only.
#pragma once

#include <functional>

namespace elasticity {

// This process's rank and the number of ranks of PETSc's world.
struct Ranks {
  int rank = 0, size = 1;
  Ranks();
};

// Collective: runs `work` on this rank where `here` is true (the first
// rank alone, say, for what only it holds), then agrees on how it went.
void on_every_rank_alike(const std::function<void()> &work, bool here = true);

// The same with `work` run on the first rank only.
inline void on_first_rank(const std::function<void()> &work, int rank) {
  on_every_rank_alike(work, rank == 0);
}

}  // namespace elasticity
