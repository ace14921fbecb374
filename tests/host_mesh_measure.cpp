// The measuring core of the mesh-properties host: errors of every element
// type against the exact geometry and their order under refinement, the
// boundary faces and their normals, block-size independence, and
// degenerate elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "generators.hpp"
#include "measure.hpp"
#include "report.hpp"

namespace {

using namespace host_common;
using namespace mesh_properties;

Measured measured(Mesh mesh, std::size_t block_size = kDefaultBlockSize) {
  MeshResult result = measure(mesh, block_size);
  return {std::move(mesh), std::move(result), 1};
}

Mesh embedded(const ElementType &type, int level) {
  return type.dim == 3 ? sector_mesh(type, level) : zone_mesh(type, level);
}

double volume_error(const ElementType &type, int level) {
  return *rows_of(measured(embedded(type, level))).front().measure_error;
}

TEST(MeshPropertiesMeasure, ErrorsFallWithTheOrderOfEachType) {
  std::map<Shape, std::vector<double>> linear;
  for (const ElementType &type : element_types()) {
    std::vector<double> e;
    for (int level = 1; level <= 3; ++level) e.push_back(volume_error(type, level));
    if (type.order == 1) {
      linear[type.shape] = e;
      EXPECT_LT(e[0], 5e-2) << type.name;
      EXPECT_NEAR(e[1] / e[2], 4.0, 0.3) << type.name;  // h^2
    } else {
      EXPECT_LT(e[0], 1e-3) << type.name;
      EXPECT_GT(e[1] / e[2], 14.0) << type.name;  // h^4
      for (std::size_t k = 0; k < e.size(); ++k)
        EXPECT_LT(e[k] * 50, linear.at(type.shape)[k]) << type.name << " level " << k + 1;
    }
  }
}

TEST(MeshPropertiesMeasure, CentroidsAndSurfacesConvergeToo) {
  for (const ElementType &type : element_types()) {
    const Row coarse = rows_of(measured(embedded(type, 1))).front();
    const Row fine = rows_of(measured(embedded(type, 3))).front();
    const double factor = type.order == 1 ? 10.0 : 100.0;
    EXPECT_LT(*fine.centroid_error * factor, *coarse.centroid_error) << type.name;
    if (type.dim == 3) {
      EXPECT_LT(*fine.boundary_error * factor, *coarse.boundary_error) << type.name;
    }
  }
}

TEST(MeshPropertiesMeasure, BoundaryNormalsPointOutwardAndGradientsAreExact) {
  for (const ElementType &type : element_types()) {
    const Measured m = measured(embedded(type, 1));
    const TypeResult &t = m.result.rows.front();
    if (type.dim == 3) {
      // Divergence theorem: the flux of x through the boundary is 3 V (to
      // the single-precision points of the 13-node pyramid's rule).
      const double tol = std::string(type.name) == "ebpy13" ? 1e-8 : 1e-12;
      EXPECT_NEAR(t.boundary_flux / 3.0, t.measure, tol * t.measure) << type.name;
      EXPECT_LT(t.gradient_residual, 1e-12) << type.name;
    } else {
      // On the unit sphere x.n = 1 with outward normals (the flat linear
      // elements sit a few per cent inside it).
      EXPECT_NEAR(t.flux / t.measure, 1.0, type.order == 1 ? 5e-2 : 1e-3) << type.name;
    }
  }
}

TEST(MeshPropertiesMeasure, BlockSizeDoesNotChangeABit) {
  for (const char *name : {"ebhe20", "ebwe15", "ebpy13", "ebte4", "ebtr6", "ebqu9"}) {
    const Mesh mesh = embedded(*find_element_type(name), 2);
    const MeshResult whole = measure(mesh, 256);
    for (std::size_t block : {1, 7}) {
      const MeshResult split = measure(mesh, block);
      const TypeResult &a = whole.rows.front(), &b = split.rows.front();
      EXPECT_EQ(std::memcmp(&a.measure, &b.measure, sizeof a.measure), 0) << name << " " << block;
      EXPECT_EQ(a.moment, b.moment) << name;
      EXPECT_EQ(a.boundary_area, b.boundary_area) << name;
      EXPECT_EQ(a.det_min, b.det_min) << name;
      EXPECT_EQ(a.det_max, b.det_max) << name;
      EXPECT_EQ(a.element_min_det, b.element_min_det) << name;
    }
  }
}

// A unit cube of one hexahedron beside two wedges filling the next cube:
// the faces at x = 1 match across the two types.
TEST(MeshPropertiesMeasure, BoundaryFacesMatchAcrossElementTypes) {
  Mesh mesh;
  for (double z : {0.0, 1.0})
    for (double y : {0.0, 1.0})
      for (double x : {0.0, 1.0, 2.0}) mesh.coords.insert(mesh.coords.end(), {x, y, z});
  auto node = [](int x, int y, int z) { return x + 3 * y + 6 * z; };
  ElementBlock hex{find_element_type("ebhe8"), {}, {}};
  hex.nodes = {node(0, 0, 0), node(1, 0, 0), node(1, 1, 0), node(0, 1, 0),
               node(0, 0, 1), node(1, 0, 1), node(1, 1, 1), node(0, 1, 1)};
  ElementBlock wedges{find_element_type("ebwe6"), {}, {}};
  wedges.nodes = {node(1, 0, 0), node(2, 0, 0), node(2, 1, 0), node(1, 0, 1), node(2, 0, 1), node(2, 1, 1),
                  node(1, 0, 0), node(2, 1, 0), node(1, 1, 0), node(1, 0, 1), node(2, 1, 1), node(1, 1, 1)};
  mesh.blocks = {hex, wedges};
  const MeshResult r = measure(mesh);
  EXPECT_EQ(r.rows[0].boundary_faces, 5u);
  EXPECT_EQ(r.rows[1].boundary_faces, 7u);
  EXPECT_DOUBLE_EQ(r.solids.measure, 2.0);
  EXPECT_DOUBLE_EQ(r.solids.boundary_area, 10.0);
  EXPECT_DOUBLE_EQ(r.solids.flux, 6.0);
  EXPECT_DOUBLE_EQ(r.solids.centroid[0], 1.0);
}

TEST(MeshPropertiesMeasure, DegenerateElementsAreCountedNotTrapped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Mesh solids;
  solids.coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5, 0.5, 0, nan, 0, 0};
  // sound, flat (det 0), inverted (det -1), with a coordinate not a number
  solids.blocks = {{find_element_type("ebte4"), {0, 1, 2, 3, 0, 1, 2, 4, 0, 2, 1, 3, 0, 1, 5, 3}, {}}};
  const TypeResult t = measure(solids).rows.front();
  EXPECT_EQ(t.nonpositive, 3u);
  EXPECT_EQ(t.element_flag, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(t.det_min, -1.0);
  EXPECT_EQ(t.det_max, 1.0);
  EXPECT_TRUE(std::isfinite(t.measure));
  EXPECT_TRUE(std::isfinite(t.moment[0]) && std::isfinite(t.moment[1]));

  Mesh surface;
  surface.coords = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1e-5, 0, 2, 0, 0};
  // sound; all nodes at one point; a needle that ebitno flags
  surface.blocks = {{find_element_type("ebtr3"), {0, 1, 2, 0, 0, 0, 0, 3, 4}, {}}};
  const TypeResult s = measure(surface).rows.front();
  EXPECT_EQ(s.nonpositive, 1u);
  EXPECT_EQ(s.flagged, 2u);
  EXPECT_EQ(s.element_flag, (std::vector<int>{0, 1, 1}));
  EXPECT_DOUBLE_EQ(s.measure, 0.5 + 1e-5);
}

}  // namespace
