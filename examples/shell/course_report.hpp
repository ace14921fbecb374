// The shell host's report: the obstacle course table (value over
// reference per type and mesh), the times, and the checks; or the same as
// JSON.
#pragma once

#include <ostream>

#include "course_study.hpp"

namespace shell {

void print_table(std::ostream &out, const Study &study);
void print_json(std::ostream &out, const Study &study);

// The checks as the last member of a JSON report, and the report's
// closing brace.
void print_checks_json(std::ostream &out, const std::vector<Check> &checks);

}  // namespace shell
