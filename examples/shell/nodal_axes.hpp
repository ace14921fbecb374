// Nodal directors and rotation axes of a shell model.
//
// Director: the exact unit normal where the model knows its geometry,
// otherwise the normalised average of the element normals (ebimno) at the
// node's natural coordinates in every element around it.
// Rotation axes V1, V2: one reference frame (x, y, z) carried onto each
// director by the smallest rotation (ebitri), so that no node depends on a
// cross product with a global axis. A director almost opposite the
// reference normal is flagged by the library and carried from the second
// reference (x, -y, -z) instead.
#pragma once

#include "shell_model.hpp"

namespace shell {

// Fills model.director, v1, v2. Throws BadInput for a node without a
// director (all its element normals cancel or are undefined).
void nodal_axes(Model &model);

// The element normals averaged at the nodes (unit, or zero where they
// cancel), for models without exact normals and for the tests.
std::vector<Vec3> averaged_normals(const Mesh &mesh);

// V1, V2 and the director as the library carries the frames (columns 1,
// 2, 3 of its result), for unit directors d.
void carried_frames(const std::vector<Vec3> &d, std::vector<Vec3> &v1, std::vector<Vec3> &v2,
                    std::vector<Vec3> &vn);

// Carries the frames fref (block layout, 9 * n: columns V1, V2, Vn) onto
// the unit directors d[0 .. n-1] by the smallest rotation (ebitri), each
// director the normal of a 3-node triangle (0, p, q) with p x q along it;
// frame and iflag as the library writes them.
void carry_onto_directors(const std::vector<Vec3> &d, const std::vector<double> &fref,
                          std::vector<double> &frame, std::vector<int> &iflag);

}  // namespace shell
