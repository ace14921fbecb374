/*
 * Turns condition lists and whole problem files into Conditions values, throwing InputError at the
 * first thing that is malformed, so a caller never receives a partial result. A file passes from
 * the size check in read_problem_file to parse_problem_text, which splits each line at its colon,
 * and then to parse_conditions, which reads the words one by one. The `where` prefix is built per
 * line and handed down, so that even the innermost number helper can name the file and line. No
 * state is kept between calls.
 */
#include "problem_file.hpp"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "input_error.hpp"
#include "input_file.hpp"

namespace elasticity {
namespace {

using host_common::InputError;

constexpr std::size_t kLargestProblemFile = 1 << 20;

// Must stay in step with the branches of parse_conditions: a word known there but absent here
// would not make names_conditions recognise a group's name as a list.
const char *const kWords[] = {"fixed", "fixed_x", "fixed_y", "fixed_z", "symmetry",
                              "pressure", "traction", "coupling", "force", "moment",
                              "E", "nu", "ignore"};

// Strips '\r' too, so lines with CRLF endings parse like the others; a string of blanks alone
// becomes empty.
std::string trim(const std::string &s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The whole text must be consumed, so "1.5mm" fails at 'm'. Empty text needs its own test because
// strtod then stops at the terminator, as after a full match. The isfinite test refuses "inf" and
// "nan", which strtod accepts, and overflows such as "1e999".
double number(const std::string &text, const std::string &where, const std::string &word) {
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    throw InputError(where + ": " + word + " needs a finite number, not '" + text + "'");
  return v;
}

std::array<double, 3> vector3(const std::string &text, const std::string &where,
                              const std::string &word) {
  std::array<double, 3> v{};
  std::size_t at = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    // The last component takes all the remaining text, so for "1,2,3,4" it is "3,4", which
    // number() refuses; surplus components need no check here.
    const std::size_t comma = c < 2 ? text.find(',', at) : std::string::npos;
    if (c < 2 && comma == std::string::npos)
      throw InputError(where + ": " + word + " needs three numbers X,Y,Z, not '" + text + "'");
    v[c] = number(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at),
                  where, word);
    at = comma + 1;
  }
  return v;
}

}  // namespace

bool names_conditions(const std::string &name) {
  std::istringstream words(name);
  std::string first;
  if (!(words >> first)) return false;
  // Without '=' find gives npos and the whole word is the key. Only the key is compared, so
  // "pressure" alone counts as a list here although parse_conditions then throws for its missing
  // value.
  const std::string key = first.substr(0, first.find('='));
  for (const char *w : kWords)
    if (key == w) return true;
  return false;
}

// Words may come in any order. Held components accumulate, so "fixed_x fixed_z" holds two, while a
// repeated valued word replaces the earlier value. An empty list is accepted and leaves every
// condition unset.
Conditions parse_conditions(const std::string &text, const std::string &where) {
  Conditions c;
  c.text = trim(text);
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const std::size_t eq = word.find('=');
    const std::string key = word.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    const bool valued = key == "pressure" || key == "traction" || key == "coupling" ||
                        key == "force" || key == "moment" || key == "E" || key == "nu";
    if (valued && eq == std::string::npos)
      throw InputError(where + ": " + key + " needs a value (" + key + "=...)");
    // The known words are spelled out so that an unknown one with a value, such as "foo=1",
    // reaches the unknown-condition message below instead of this one.
    if (!valued && eq != std::string::npos && (key == "fixed" || key == "fixed_x" ||
                                                key == "fixed_y" || key == "fixed_z" ||
                                                key == "symmetry" || key == "ignore"))
      throw InputError(where + ": " + key + " takes no value");
    if (key == "fixed") {
      c.fixed = {true, true, true};
    } else if (key == "fixed_x" || key == "fixed_y" || key == "fixed_z") {
      // Index 6 is the letter after "fixed_": for "fixed_y", 'y' - 'x' gives component 1.
      c.fixed[static_cast<std::size_t>(key[6] - 'x')] = true;
    } else if (key == "symmetry") {
      c.symmetry = true;
    } else if (key == "ignore") {
      c.ignore = true;
    } else if (key == "pressure") {
      c.pressure = number(value, where, key);
    } else if (key == "traction") {
      c.traction = vector3(value, where, key);
    } else if (key == "force") {
      c.force = vector3(value, where, key);
    } else if (key == "moment") {
      c.moment = vector3(value, where, key);
    } else if (key == "coupling") {
      if (value.empty()) throw InputError(where + ": coupling needs a point group's name");
      c.coupling = value;
    } else if (key == "E") {
      c.E = number(value, where, key);
      if (!(*c.E > 0.0)) throw InputError(where + ": E=" + value + " must be positive");
    } else if (key == "nu") {
      c.nu = number(value, where, key);
      if (!(*c.nu > -1.0 && *c.nu < 0.5))
        throw InputError(where + ": nu=" + value + " must lie between -1 and 0.5 (both excluded)");
    } else {
      throw InputError(where + ": unknown condition '" + word +
                       "' (fixed, fixed_x, fixed_y, fixed_z, symmetry, pressure=, traction=, "
                       "coupling=, force=, moment=, E=, nu=, ignore)");
    }
  }
  // Tested only after the loop, since a conflicting word may stand before or after "ignore".
  if (c.ignore && (c.surface_terms() || c.point_terms() || c.volume_terms()))
    throw InputError(where + ": ignore cannot stand beside other conditions");
  return c;
}

ProblemFile parse_problem_text(const std::string &text, const std::string &path) {
  ProblemFile file;
  file.path = path;
  std::istringstream lines(text);
  std::string raw;
  int number_of_line = 0;
  while (std::getline(lines, raw)) {
    ++number_of_line;
    const std::string where = "problem file '" + path + "' line " + std::to_string(number_of_line);
    // The comment is cut before trimming, so a line holding only a comment becomes empty and is
    // skipped, though still counted. A group name therefore cannot contain '#'.
    const std::string line = trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    // The first colon splits the line, so a group name cannot contain one.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
      throw InputError(where + ": expected 'GROUP: CONDITIONS', not '" + line + "'");
    const std::string name = trim(line.substr(0, colon));
    if (name.empty()) throw InputError(where + ": no group name before ':'");
    Conditions c = parse_conditions(line.substr(colon + 1), where);
    if (name == "*") {
      if (file.otherwise) throw InputError(where + ": a second '*' line");
      if (c.surface_terms() || c.point_terms() || c.ignore)
        throw InputError(where + ": '*' gives the default material only (E=, nu=)");
      file.otherwise = std::move(c);
      continue;
    }
    // Names are compared after trimming, and a duplicate is an error rather than an override; the
    // stored line number lets the message point to the first entry.
    for (const ProblemLine &l : file.groups)
      if (l.name == name)
        throw InputError(where + ": group '" + name + "' is already given on line " +
                         std::to_string(l.line));
    file.groups.push_back({name, std::move(c), number_of_line});
  }
  return file;
}

ProblemFile read_problem_file(const std::string &path) {
  const host_common::InputFile file(path, "problem file");
  // Checked before the text is taken, so an oversized file is refused rather than parsed cut
  // short; exactly 1048576 bytes still passes.
  if (file.size() > kLargestProblemFile)
    throw InputError("problem file '" + path + "' is larger than " +
                     std::to_string(kLargestProblemFile) + " bytes");
  return parse_problem_text(file.prefix(kLargestProblemFile), path);
}

}  // namespace elasticity
