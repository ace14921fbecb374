// The command line of the elasticity host.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "element_types.hpp"
#include "input_error.hpp"
#include "material.hpp"
#include "memory_limit.hpp"

namespace elasticity {

using host_common::InputError;

// Levels whose estimated memory exceeds the machine's are refused.
constexpr int kMaxRefine = 7;
// Young's moduli whose displacements (about 1 / E under the unit pressure)
// and their squares stay within double precision.
constexpr double kSmallestModulus = 1e-100, kLargestModulus = 1e100;

struct Options {
  int refine = 3;  // levels first_level .. refine of the embedded meshes
  bool refine_given = false;         // a model is solved at level 1 only otherwise
  int order = 0;                     // a model's element order; 0: as it is
  std::vector<std::pair<std::string, double>> constants;  // --set NAME=VALUE
  std::optional<std::string> problem;  // the model's problem file (with a model)
  int first_level = 1;
  Material material;
  bool json = false;
  bool generate = false;             // unstructured tetrahedra through Gmsh
  bool petsc = false;                // distributed solve (under mpirun)
  bool help = false;
  bool version = false;
  std::string solver;                // serial: "cholmod" or "eigen"; empty: the default
  std::vector<std::string> types;    // empty: all eight solids
  std::optional<std::string> output; // fields of the finest level
  std::vector<std::string> files;    // Gmsh meshes of the sector
  std::vector<std::string> petsc_args;  // after "--", handed to PETSc
  bool embedded() const { return files.empty() && !generate; }
  bool model() const { return problem.has_value(); }
};

// Throws host_common::InputError with a message for the user.
Options parse_options(const std::vector<std::string> &args);
std::string usage();

// Bytes a level of the embedded meshes is estimated to need at most
// (mesh, matrix and factor of the largest type), serially.
double estimated_bytes(int level);
// Under PETSc: the bytes of each rank (its part of the mesh and the
// matrix, the multigrid hierarchy), from measured constants.
constexpr double kPetscBaseBytes = 150e6;
constexpr double kPetscBytesPerDofAlone = 2800.0;  // one rank
constexpr double kPetscBytesPerDof = 3200.0;       // several: GAMG's parallel hierarchy
double estimated_rank_bytes(const host_common::ElementType &type, int level, int ranks);

// Under PETSc, throws InputError when each of `ranks` ranks' part of the
// finest embedded level, `ranks_here` of them on this machine, would not
// fit in what the run may use (the serial solve's factor is checked with
// the options).
void check_size(const Options &options, int ranks, int ranks_here);
// The same against a given limit: each rank's part against the
// address-space limit, which holds for each rank alone, and all the ranks
// on this machine together against what they share.
void check_size(const Options &options, int ranks, int ranks_here, const MemoryLimit &memory);

}  // namespace elasticity
