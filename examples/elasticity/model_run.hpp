// The elasticity host on a Gmsh model: the model meshed (or read) at each
// level of uniform refinement, its problem built from the physical groups
// and the problem file, solved and checked; the finest level's fields
// written on request. Built with Gmsh only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "linear_system.hpp"
#include "model_study.hpp"
#include "options.hpp"
#include "output_file.hpp"
#include "progress.hpp"

namespace elasticity {

using SystemMaker = std::function<std::unique_ptr<LinearSystem>()>;

// Where the finest level's fields go: `file` on the first rank (a .msh,
// .pos or .vtu of the whole, or the .pvtu of the pieces), and with a .pvtu
// each rank's `piece`.
struct ModelOutput {
  host_common::OutputFile *file = nullptr, *piece = nullptr;
  int ranks = 1;
};

// Throws InputError for a bad model, problem file or group; SolverError
// "not supported: ..." when the supports leave a rigid-body motion free.
// Under --petsc the first rank builds each level's problem and every rank
// solves its part: failures end every rank alike.
ModelStudy run_model(const Options &options, const SystemMaker &make_system,
                     host_common::Progress &progress, const ModelOutput &output);

// Throws InputError for an extension the model's output cannot have.
void check_model_output_extension(const std::string &path);

}  // namespace elasticity
