// What a model's physical groups carry, written in their names or in a
// problem file.
//
// A condition list is words separated by blanks:
//   fixed                 all three displacement components held at the
//                         group's nodes (surfaces, curves, points)
//   fixed_x fixed_y fixed_z   one component held (surfaces, curves, points)
//   symmetry              the normal component held; the faces are flat, on
//                         planes of any normal (surfaces)
//   pressure=P            a traction -P n, n the outward normal (surfaces)
//   traction=X,Y,Z        a uniform traction per unit area (surfaces)
//   coupling=POINT        the surface tied to the reference point of the
//                         physical point POINT by the averaging constraint
//   force=X,Y,Z  moment=X,Y,Z   at a reference point (points named by a
//                         coupling)
//   E=VALUE nu=VALUE      the material of a volume
//   ignore                a group that carries nothing
// A group whose name begins with one of these words is read as such a list.
//
// The problem file holds lines "NAME: CONDITIONS" (NAME a physical group's
// name, blanks around it dropped), "#" begins a comment, and the name "*"
// gives the material of the volumes no group gives one. A group the file
// names takes the file's conditions.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace elasticity {

struct Conditions {
  std::array<bool, 3> fixed{false, false, false};
  bool symmetry = false;
  std::optional<double> pressure;
  std::optional<std::array<double, 3>> traction;
  std::optional<std::string> coupling;  // the point group's name
  std::optional<std::array<double, 3>> force, moment;
  std::optional<double> E, nu;
  bool ignore = false;
  std::string text;  // as written

  bool supports() const { return fixed[0] || fixed[1] || fixed[2] || symmetry; }
  bool surface_terms() const { return supports() || pressure || traction || coupling; }
  // What only a surface carries (points and curves take fixed, fixed_x|y|z).
  bool surface_only() const { return symmetry || pressure || traction || coupling; }
  bool point_terms() const { return force || moment; }
  bool volume_terms() const { return E || nu; }
};

// Throws host_common::InputError "<where>: ..." for an unknown word or a bad
// value (E > 0, -1 < nu < 0.5, finite numbers).
Conditions parse_conditions(const std::string &text, const std::string &where);

// Whether a group's name is a condition list (its first word is one).
bool names_conditions(const std::string &name);

struct ProblemLine {
  std::string name;
  Conditions conditions;
  int line = 0;
};

struct ProblemFile {
  std::string path;
  std::vector<ProblemLine> groups;      // in the file's order
  std::optional<Conditions> otherwise;  // "*": the default material
};

// Throws host_common::InputError naming the file and line.
ProblemFile read_problem_file(const std::string &path);
ProblemFile parse_problem_text(const std::string &text, const std::string &path);

}  // namespace elasticity
