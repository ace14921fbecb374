// What the host prints: one row per element type of each mesh (and a row
// for all elements of a mesh that mixes types), as a table or as JSON.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "measure.hpp"

namespace mesh_properties {

struct Measured {
  Mesh mesh;
  MeshResult result;
  int level = 0;  // refinement level of an embedded mesh; 0 for the others
};

struct Row {
  std::string type;   // the routine, or "all" for the elements of one dimension
  std::string label;  // e.g. "20-node hexahedron"
  std::string rule;   // e.g. "3x3x3 Gauss, ipt 24-50"
  bool solid = true;
  std::size_t elements = 0;
  double measure = 0.0;  // volume or area
  std::array<double, 3> centroid{};
  std::optional<double> measure_error, centroid_error;
  std::optional<double> boundary_area, boundary_error;  // solids
  double det_min = 0.0, det_max = 0.0;
  std::size_t nonpositive = 0, flagged = 0;
};

// Rows of one mesh; errors wherever the exact value is known and the row
// covers all the mesh's elements of its dimension.
std::vector<Row> rows_of(const Measured &m);

// The volume (solids) or area (surfaces) error of a mesh of one element type
// per level, and the observed order between the last two levels.
struct Convergence {
  std::string geometry;
  const ElementType *type = nullptr;
  std::vector<int> levels;
  std::vector<double> errors;
  std::optional<double> order;
};
std::vector<Convergence> convergence(const std::vector<Measured> &runs);

// The averaging constraint the host shows: a reference point tied to the
// fitted rigid motion of a few averaged points.
struct ConstraintReport {
  std::vector<std::array<double, 3>> points;  // reference point first
  std::vector<double> coefficients;           // 6 x 3(npt - 1), leading dimension 6
  int status = 0;                             // of ebcstd
  double residual = 0.0;                      // largest, under a rigid motion
};

struct Check {
  std::string what;
  bool ok = true;
};

struct Report {
  std::vector<Measured> runs;
  std::vector<Convergence> convergence;
  std::optional<ConstraintReport> constraint;
  std::vector<Check> checks;
  std::size_t block_size = kDefaultBlockSize;
};

void print_table(std::ostream &out, const Report &report);
void print_json(std::ostream &out, const Report &report);

}  // namespace mesh_properties
