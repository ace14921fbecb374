// Gmsh's side of the mesh-properties host: the node-order tables against
// Gmsh's own reference elements, one element of each type evaluated by Gmsh
// and by the library, a generated sphere and cylinder, and the quality view.
#include <gtest/gtest.h>

#if ZUNVEK_HAVE_GMSH

#include <gmsh.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include "generators.hpp"
#include "gmsh_io.hpp"
#include "gmsh_node_order.hpp"
#include "host_mesh_program.hpp"
#include "report.hpp"

namespace {

using namespace host_common;
using namespace mesh_properties;
using Point = std::array<double, 3>;

class GmshHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { session = std::make_unique<GmshSession>(); }
  static void TearDownTestSuite() { session.reset(); }
  static std::unique_ptr<GmshSession> session;
};
std::unique_ptr<GmshSession> GmshHost::session;

// Gmsh's reference element onto the library's: the same for every type but
// the pyramid, whose square base the library turns by 45 degrees and halves.
Point library_natural(const ElementType &type, const Point &g) {
  if (type.shape != Shape::pyramid) return g;
  return {-(g[0] + g[1]) / 2, (g[0] - g[1]) / 2, g[2]};
}
Point gmsh_local(const ElementType &type, const Point &xi) {
  if (type.shape != Shape::pyramid) return xi;
  return {xi[1] - xi[0], -xi[0] - xi[1], xi[2]};
}

struct GmshElement {
  int dim = 0;
  std::vector<Point> local;  // Gmsh's nodes in its reference element
};

GmshElement gmsh_element(int gmsh_type) {
  std::string name;
  int dim = 0, order = 0, nodes = 0, primary = 0;
  std::vector<double> local;
  gmsh::model::mesh::getElementProperties(gmsh_type, name, dim, order, nodes, local, primary);
  GmshElement e;
  e.dim = dim;
  for (int i = 0; i < nodes; ++i) {
    Point p{0, 0, 0};
    for (int d = 0; d < dim; ++d) p[static_cast<std::size_t>(d)] = local[static_cast<std::size_t>(i * dim + d)];
    e.local.push_back(p);
  }
  return e;
}

TEST_F(GmshHost, NodeOrdersPutEachLibraryNodeOnGmshsNodeThere) {
  std::set<std::string> routines;
  for (const GmshOrder &order : gmsh_orders()) {
    const ElementType *type = find_element_type(order.routine);
    ASSERT_NE(type, nullptr) << order.routine;
    routines.insert(order.routine);
    const GmshElement g = gmsh_element(order.gmsh_type);
    ASSERT_EQ(static_cast<int>(g.local.size()), type->nodes) << order.routine;
    ASSERT_EQ(g.dim, type->dim) << order.routine;
    const Topology topo = topology(*type);
    for (int j = 0; j < type->nodes; ++j)
      EXPECT_EQ(topo.natural[static_cast<std::size_t>(j)],
                library_natural(*type, g.local[static_cast<std::size_t>(order.library_from_gmsh[static_cast<std::size_t>(j)])]))
          << order.routine << " node " << j + 1;
  }
  EXPECT_EQ(routines.size(), element_types().size());
}

// A smooth, curving map of the reference element into space.
Point bend(const Point &p, int dim) {
  const double x = p[0], y = p[1], z = p[2];
  if (dim == 2) return {1.0 + x + 0.1 * y * y, 0.5 + y + 0.05 * x * y, 0.2 * x * x - 0.1 * y};
  return {1.0 + x + 0.1 * y * y + 0.2 * z, 0.5 + y + 0.08 * z * x, 0.3 + z + 0.05 * x * y};
}

// One element of every type, its nodes where Gmsh's reference nodes land
// under a curving map, evaluated by Gmsh and by the library at the points
// of the library's rule: positions agree, and determinants (|t1 x t2| on
// surfaces) agree up to the ratio of the reference elements' sizes (the
// library's pyramid is Gmsh's turned by 45 degrees and halved in its base).
TEST_F(GmshHost, OneElementOfEachTypeEvaluatesAlikeBothWays) {
  for (const GmshOrder &order : gmsh_orders()) {
    const ElementType &type = *find_element_type(order.routine);
    const GmshElement g = gmsh_element(order.gmsh_type);
    gmsh::clear();
    gmsh::model::add("one");
    const int entity = gmsh::model::addDiscreteEntity(g.dim);
    std::vector<std::size_t> node_tags;
    std::vector<double> coords;
    Mesh mesh;
    for (std::size_t i = 0; i < g.local.size(); ++i) {
      const Point x = bend(g.local[i], g.dim);
      node_tags.push_back(i + 1);
      coords.insert(coords.end(), x.begin(), x.end());
    }
    mesh.coords = coords;
    gmsh::model::mesh::addNodes(g.dim, entity, node_tags, coords);
    gmsh::model::mesh::addElementsByType(entity, order.gmsh_type, {1}, node_tags);
    ElementBlock block{&type, {}, {}};
    for (int j = 0; j < type.nodes; ++j) block.nodes.push_back(order.library_from_gmsh[static_cast<std::size_t>(j)]);
    mesh.blocks.push_back(block);

    const std::vector<PointData> points = rule_points(type);
    std::vector<double> local;
    for (const PointData &p : points) {
      const Point q = gmsh_local(type, p.xi);
      local.insert(local.end(), q.begin(), q.end());
    }
    std::vector<double> jacobians, dets, at;
    gmsh::model::mesh::getJacobians(order.gmsh_type, local, jacobians, dets, at);
    const double ratio = type.shape == Shape::pyramid ? 2.0 : 1.0;

    std::vector<double> coor(3 * static_cast<std::size_t>(type.nodes));
    for (int j = 0; j < type.nodes; ++j)
      for (int c = 0; c < 3; ++c)
        coor[static_cast<std::size_t>(3 * j + c)] =
            coords[static_cast<std::size_t>(3 * order.library_from_gmsh[static_cast<std::size_t>(j)] + c)];
    const int nel = 1, nnode = type.nodes, ndim = 3, ldder = 2;
    for (std::size_t k = 0; k < points.size(); ++k) {
      double pos[3];
      ebux(&nel, &nnode, coor.data(), points[k].shp.data(), pos);
      double det = 0.0;
      if (type.dim == 3) {
        std::vector<double> dglob(3 * coor.size()), jac(9);
        ebudnx(&nel, &ndim, &nnode, &nnode, coor.data(), points[k].dnat.data(), dglob.data(),
               jac.data(), &det);
      } else {
        double frame[9];
        int flag = 0;
        ebitno(&nel, &ldder, &nnode, coor.data(), points[k].dnat.data(), &flag, frame);
        const double n[3] = {frame[1] * frame[5] - frame[2] * frame[4],
                             frame[2] * frame[3] - frame[0] * frame[5],
                             frame[0] * frame[4] - frame[1] * frame[3]};
        det = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      }
      const double tol = 1e-12;
      for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(pos[c], at[3 * k + c], tol) << type.name << " point " << k + 1;
      EXPECT_NEAR(det, ratio * dets[k], tol * std::fabs(det) + 1e-14) << type.name << " point " << k + 1;
    }
  }
}

TEST_F(GmshHost, GeneratedSphereAndCylinderMeetTheirExactValues) {
  const std::vector<Mesh> meshes = generate_gmsh_meshes();
  ASSERT_EQ(meshes.size(), 4u);
  std::set<std::string> types;
  for (const Mesh &mesh : meshes) {
    const Measured m{mesh, measure(mesh), 0};
    const bool second = mesh.name.find("order-2") != std::string::npos;
    for (const Row &row : rows_of(m)) {
      types.insert(row.type);
      if (!row.measure_error) continue;
      EXPECT_LT(*row.measure_error, second ? 1e-3 : 5e-2) << mesh.name << " " << row.type;
      EXPECT_EQ(row.nonpositive, 0u) << mesh.name << " " << row.type;
      if (row.solid) {
        EXPECT_LT(*row.boundary_error, second ? 1e-3 : 5e-2) << mesh.name;
      }
    }
  }
  for (const char *t : {"ebte4", "ebte10", "ebhe8", "ebhe20", "ebwe6", "ebwe15", "ebtr3", "ebtr6",
                        "ebqu4", "ebqu8"})
    EXPECT_EQ(types.count(t), 1u) << t;
}

// The quality file is a Gmsh mesh with the two views; read back, it holds
// the same elements, which measure the same.
TEST_F(GmshHost, QualityViewReadsBackAsTheSameMesh) {
  const std::string path = ::testing::TempDir() + "mesh_properties_quality.msh";
  const auto run = mesh_host_testing::run_program("--quality '" + path + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  const Mesh back = read_gmsh_file(path);
  ASSERT_EQ(back.blocks.size(), element_types().size());
  const MeshResult r = measure(back);
  for (std::size_t b = 0; b < back.blocks.size(); ++b) {
    const ElementType &type = *back.blocks[b].type;
    const Mesh original = type.dim == 3 ? sector_mesh(type, 1) : zone_mesh(type, 1);
    const TypeResult o = measure(original).rows.front();
    EXPECT_EQ(r.rows[b].elements, o.elements) << type.name;
    EXPECT_NEAR(r.rows[b].measure, o.measure, 1e-13) << type.name;
  }
  gmsh::clear();
  gmsh::open(path);
  std::vector<int> views;
  gmsh::view::getTags(views);
  ASSERT_EQ(views.size(), 2u);
  std::string type;
  std::vector<std::size_t> tags;
  std::vector<std::vector<double>> data;
  double time = 0;
  int components = 0;
  gmsh::view::getModelData(views[1], 0, type, tags, data, time, components);
  EXPECT_EQ(type, "ElementData");
  std::size_t elements = 0;
  for (const TypeResult &t : r.rows) elements += t.elements;
  EXPECT_EQ(tags.size(), elements);
  for (const auto &d : data) EXPECT_EQ(d.at(0), 0.0);  // no flagged element
  std::remove(path.c_str());
}

// A mesh file as Gmsh writes it, read by the program: every type that
// the file holds is measured and the rest is counted.
TEST_F(GmshHost, ProgramMeasuresAFileGmshWrote) {
  // Named per process: suites of several builds may share the temporary folder.
  const std::string path = ::testing::TempDir() + "mesh_properties_sphere_" +
                           std::to_string(::getpid()) + ".msh";
  gmsh::clear();
  gmsh::model::add("ball");
  gmsh::model::occ::addSphere(0, 0, 0, 1);
  gmsh::model::occ::synchronize();
  gmsh::option::setNumber("Mesh.MeshSizeMax", 0.4);
  gmsh::model::mesh::generate(3);
  gmsh::model::mesh::setOrder(2);
  gmsh::write(path);
  const auto run = mesh_host_testing::run_program("'" + path + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto tets = mesh_host_testing::table_row(run.output, "ebte10");
  ASSERT_FALSE(tets.empty()) << run.output;
  EXPECT_NEAR(std::stod(tets[tets.size() - 12]), 4.0 / 3.0 * M_PI, 2e-3) << run.output;
  EXPECT_FALSE(mesh_host_testing::table_row(run.output, "ebtr6").empty());
  EXPECT_NE(run.output.find("x Line 3 (Gmsh type 8) (no volume or area to measure)"),
            std::string::npos);
  std::remove(path.c_str());
}

}  // namespace

#endif
