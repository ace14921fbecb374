// A model's problem under MPI: built whole on the first rank (the mesh,
// its groups, the problem file and every check of names), then cut into
// a part per rank and sent, each node with its supports and load, each
// coupling with the coefficients of the rank's own nodes. Built with
// PETSc only.
#pragma once

#include <functional>

#include "model_problem.hpp"

namespace elasticity {

// Collective. `build` runs on the first rank alone; what it throws is
// thrown on every rank alike. The groups stay on the first rank (for the
// report); every rank gets its part, its owned nodes' loads (ghosts 0)
// and its share of each coupling, whose resultant is checked over all.
ModelProblem distributed_model(const std::function<ModelProblem()> &build);

}  // namespace elasticity
