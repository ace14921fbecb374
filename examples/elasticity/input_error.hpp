// Bad input, as the mesh reader reports it too: a message for the user and
// exit status 2.
#pragma once

#include "../mesh_properties/options.hpp"

namespace elasticity {
using mesh_properties::InputError;
}
