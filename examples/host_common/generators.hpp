// The embedded meshes: a thick-walled cylinder sector (solids) and a
// spherical zone (surfaces), every node on the exact geometry, mid-edge
// nodes included, with their exact volume, area and centroid.
#pragma once

#include <vector>

#include "mesh.hpp"

namespace host_common {

// Inner radius 1, outer radius 2, a quarter turn, height 1 (sector of the
// cylinder wall around the z axis, from the x axis towards the y axis).
struct Sector {
  double inner = 1.0, outer = 2.0, angle = 1.5707963267948966, height = 1.0;
};
// Radius 1, polar angle from 30 to 90 degrees (down to the equator),
// azimuth a quarter turn.
struct Zone {
  double radius = 1.0, polar_from = 0.5235987755982988, polar_to = 1.5707963267948966,
         angle = 1.5707963267948966;
};

Exact exact_sector(const Sector &s);
Exact exact_zone(const Zone &z);

// Level 1 has 2 x 4 x 1 cells (radius x angle x height) and 3 x 3 cells on
// the zone; each level halves the cells in every direction. Hexahedra fill
// a cell, wedges halve it, tetrahedra cut it into six, pyramids into six
// around its centre; quadrilaterals fill a cell, triangles halve it.
Mesh sector_mesh(const ElementType &type, int level, const Sector &s = {});
Mesh zone_mesh(const ElementType &type, int level, const Zone &z = {});

// A part of the sector's mesh for a distributed solve: its cells first to
// last - 1 in the order radius fastest, then height, then angle (so that
// ranges of cells are slabs of the angle), and the nodes they touch.
// key numbers a node in the whole grid (the same on every part holding
// it); first_cell is the lowest index of the cells that touch it, where
// the whole mesh would see it first.
struct SectorPart {
  Mesh mesh;
  std::vector<long long> key;
  std::vector<std::size_t> first_cell;
};
std::size_t sector_cell_count(int level);
std::size_t sector_slab_cells(int level);  // cells in one slab of the angle
SectorPart sector_part(const ElementType &type, int level, std::size_t first, std::size_t last,
                       const Sector &s = {});

// The sector with each solid type, then the zone with each surface type.
std::vector<Mesh> embedded_meshes(int level);

}  // namespace host_common
