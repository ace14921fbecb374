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

// Throws InputError for a bad model, problem file or group; SolverError
// "not supported: ..." when the supports leave a rigid-body motion free.
// Writes the finest level's fields to `output` where given (root only).
ModelStudy run_model(const Options &options, const SystemMaker &make_system,
                     host_common::Progress &progress, host_common::OutputFile *output);

// Throws InputError for an extension the model's output cannot have.
void check_model_output_extension(const std::string &path);

}  // namespace elasticity
