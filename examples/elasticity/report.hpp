// What the elasticity host prints: the table per load case and type, the
// observed orders and the checks; or the same as JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "study.hpp"

namespace elasticity {

void print_table(std::ostream &out, const Study &study);
void print_json(std::ostream &out, const Study &study);

// What the sector's and a model's reports share.
// JSON numbers: 17 significant digits, which read back as the same
// double; null for what is not a number.
std::string json_number(double v);
// Numbers in messages and checks: `digits` after the point, with an
// exponent (1.00e-10).
std::string scientific(double v, int digits);
// How many checks hold, then each that fails.
void print_checks(std::ostream &out, const std::vector<Check> &checks);
// How a distributed solve spread over its ranks, as a JSON object.
std::string spread_json(const Spread &spread);
// The checks as the last member of the JSON object, which it closes.
void print_checks_json(std::ostream &out, const std::vector<Check> &checks);

}  // namespace elasticity
