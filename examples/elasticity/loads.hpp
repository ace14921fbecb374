// Loads of the cylinder sector: the pressure on the bore as consistent
// nodal forces, and the end-cap force brought onto the top face by a
// distributing coupling built from the averaging constraint.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "sector_problem.hpp"

namespace elasticity {

// Consistent nodal forces (3 per node) of a traction -p n on the given
// faces, n their outward unit normal: for every face rule point ebitno's
// tangents give the area element, ebicno the normal.
std::vector<double> pressure_load(const Problem &problem, const std::vector<FaceGroup> &faces,
                                  double pressure);

// Per node the integral of its shape function over the given faces (0 for
// nodes off them): the share of a uniform traction each node carries.
std::vector<double> face_weights(const Problem &problem, const std::vector<FaceGroup> &faces);

// A reference point tied to the translations of a set of nodes: its six
// motions follow the weighted rigid fit of theirs,
//   motion r of the reference = -sum_k coefficients(r, 3k + c) u_c(node k).
struct Coupling {
  std::array<double, 3> reference{};
  std::vector<int> nodes;            // local; on a part, the rank's own nodes only
  std::vector<double> points;        // 3 per node of the set
  std::vector<double> weights;       // per node of the set
  std::vector<double> coefficients;  // 6 x 3 nodes, leading dimension 6
  int status = 0;                    // of the library's constraint routines
};

// Nodes with a nonzero weight, weighted by it, through ebkiwi, ebkfact and
// ebkcop; the reference point is their weighted centroid unless given.
// On one process (a part's coupling is built whole on the first rank).
Coupling weighted_coupling(const Problem &problem, const std::vector<double> &weights);
Coupling weighted_coupling(const Problem &problem, const std::vector<double> &weights,
                           const std::array<double, 3> &reference);
// The same nodes with equal weights, through ebcstd.
Coupling equal_coupling(const Problem &problem, const Coupling &like);

// Nodal forces (3 per node of the mesh) that a force and a moment at the
// reference point become through the coupling (the transpose of its
// equations): f = -C^T (force, moment); on a part, at its owned nodes.
std::vector<double> distribute(const Coupling &coupling, std::size_t nodes,
                               const std::array<double, 3> &force,
                               const std::array<double, 3> &moment);

// Adds the moment about `centre` of the force f at x to m: (x - centre) x f.
void add_moment(const double *x, const std::array<double, 3> &centre, const double *f,
                std::array<double, 3> &m);

// The reference point's translation (c = 0..2) or rotation (3..5) for the
// nodal displacements u (3 per node); on a part, this rank's share of it.
double reference_motion(const Coupling &coupling, const std::vector<double> &u, int c);

// A coupling built whole on the first rank reaches each rank as entries of
// its own nodes: per node its PETSc number, position, weight and its 18
// coefficients (6 motions by 3 components).
constexpr std::size_t kCouplingEntry = 1 + 3 + 1 + 18;

// The entries of the coupling's nodes that `rank` owns, in the coupling's
// order; owner and number give the rank and PETSc number of every node
// the coupling's nodes index.
std::vector<double> coupling_entries(const Coupling &c, const std::vector<int> &owner,
                                     const std::vector<long long> &number, int rank);

// This rank's coupling from its entries: its nodes by their local numbers
// (the owned nodes, numbered from first_owned on).
Coupling local_coupling(const std::vector<double> &entries, const std::array<double, 3> &reference,
                        long long first_owned);

// The end cap: the force `force` along z at the top's weighted centroid,
// tied to the top face's nodes with weights from the face. On a part
// (collective), the face's nodes are gathered on the first rank alone, the
// coupling and its differences built there, and each rank sent its own
// nodes' entries and the differences.
struct EndCap {
  Coupling coupling;                // weighted, reference at the centroid
  std::vector<double> forces;       // what the coupling makes of the force, 3 per node
  std::vector<double> consistent;   // the consistent load of a uniform traction
  double coupling_difference = 0.0;  // largest relative difference of the two, over all nodes
  // The same for equal weights, when ebcstd builds that coupling.
  std::optional<double> equal_weight_difference;
};

// Throws SolverError when the weighted coupling cannot be built.
EndCap end_cap(const Problem &problem, double force);

}  // namespace elasticity
