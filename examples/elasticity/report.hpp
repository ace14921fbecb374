// What the elasticity host prints: the table per load case and type, the
// observed orders and the checks; or the same as JSON.
#pragma once

#include <ostream>

#include "study.hpp"

namespace elasticity {

void print_table(std::ostream &out, const Study &study);
void print_json(std::ostream &out, const Study &study);

}  // namespace elasticity
