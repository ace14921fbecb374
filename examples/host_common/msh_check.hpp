// A check of a Gmsh mesh file (format 4.1 or 2.2, ASCII or binary; the data
// sections of views in ASCII only) before Gmsh reads it. Gmsh 4.8's reader
// trusts what a file says: a node tag beyond INT_MAX, a negative one, a
// largest tag smaller than a tag in use or an element type it has no element
// for take it down or corrupt its memory. The check walks the whole file
// once, keeping a few bytes per node and element, and accepts only what is
// consistent throughout: tags in 1..INT_MAX and unique, counts that add up
// and that the file's size can hold, element types with a fixed node count
// in entities of their dimension, references to nodes, elements and entities
// that exist, and no section it does not know (comments excepted).
#pragma once

#include <functional>
#include <optional>

#include "input_file.hpp"

namespace host_common {

struct GmshElementShape {
  int dim = 0;
  int nodes = 0;
};

// The shape of an element type Gmsh reads safely; none for any other.
using ElementShapeOf = std::function<std::optional<GmshElementShape>(int type)>;

// Throws InputError "malformed mesh file '<path>': line <n>: <problem>".
void check_msh_file(const InputFile &file, const ElementShapeOf &shape_of);

}  // namespace host_common
