// The elasticity problem of a Gmsh model: supports, loads and materials
// read from its physical groups by name (see problem_file.hpp), every
// group and every name checked against the model.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gmsh_model.hpp"
#include "loads.hpp"
#include "problem_file.hpp"
#include "sector_problem.hpp"

namespace elasticity {

// A surface tied to a reference point, and what acts there.
struct CouplingLoad {
  std::string surface, point;
  Coupling coupling;
  std::array<double, 3> force{}, moment{};
  // How far the coupling's nodal forces are from resolving to the force and
  // moment at the reference point (relative to their size).
  double resultant_difference = 0.0;
};

// A group as the problem uses it, for the report.
struct GroupUse {
  std::string name;
  int dim = 0;
  std::string conditions;
  std::size_t items = 0;  // elements or faces, nodes for points
};

struct ModelProblem {
  Problem problem;               // solid blocks (one per type and material)
  std::vector<double> load;      // nodal forces, 3 per node
  std::vector<char> connected;   // per node: in a solid element (all of them: the
                                 // others are dropped)
  std::vector<CouplingLoad> couplings;
  std::vector<GroupUse> groups;
};

// Throws host_common::InputError naming the group (or the problem file's
// line) for an unknown or missing group, a condition on a group of the
// wrong dimension, a face no solid has, or a bad value; SolverError when a
// coupling cannot be built. `file` may be null (the names say everything).
ModelProblem make_model_problem(host_common::Mesh mesh,
                                const std::vector<host_common::PhysicalGroup> &groups,
                                const ProblemFile *file, const Material &fallback,
                                const std::string &model);

// The force and moment about the coupling's reference point (3 + 3) of
// nodal forces on its nodes (this rank's, on a part); how far they are
// from `force` and `moment`, relative to their size (moments over
// `length`, the model's size).
std::array<double, 6> coupling_resultant(const Mesh &mesh, const Coupling &coupling,
                                         const std::vector<double> &forces);
double resultant_difference(const std::array<double, 6> &resultant, const std::array<double, 3> &force,
                            const std::array<double, 3> &moment, double length);

// Puts each block's elements in space-filling-curve order, numbers the
// nodes as they first appear (the smallest block's first) and drops those
// of no element, then turns each tetrahedron so that its nodes' numbers
// rise with their local order where a rotation allows; returns the new
// number of each old node (-1: dropped).
std::vector<int> renumber_for_locality(Mesh &mesh);

// The rigid-body motions (translations along x, y, z, rotations about them
// through the centroid) the supports leave free, as words; empty when the
// supports hold all six.
std::vector<std::string> free_rigid_motions(const ModelProblem &model);

}  // namespace elasticity
