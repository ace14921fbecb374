// The elasticity host on a Gmsh model: the cylinder sector written as a
// model with physical groups gives the embedded problem's answer; a hybrid
// mesh of every solid type reproduces a uniform stress; the checks fail on
// wrong displacements; bad problem files are named, with status 2, and a
// model its supports do not hold is "not supported", status 3; a mixed
// mesh's element data keeps to its elements in the written file; the
// observed order of the energy's convergence is the elements' on a smooth
// problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "equilibrium.hpp"
#include "linear_system.hpp"
#include "loads.hpp"
#include "model_problem.hpp"
#include "model_study.hpp"
#include "program_run.hpp"

#if ZUNVEK_HAVE_GMSH
#include <gmsh.h>

#include "gmsh_fields.hpp"
#include "gmsh_io.hpp"
#include "gmsh_model.hpp"
#include "gmsh_node_order.hpp"
#endif

namespace {

using namespace elasticity;

#if ZUNVEK_HAVE_GMSH

std::string scratch(const std::string &name) {
  return std::string(ELASTICITY_SCRATCH) + "/" + name;
}

void write_text(const std::string &path, const std::string &text) {
  std::ofstream(path) << text;
}

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// As the host solves a level: loads into the nodes' bases, displacements
// back.
std::vector<double> solve(const Problem &p, const std::vector<double> &f) {
  const std::unique_ptr<LinearSystem> s = serial_system(host_common::cholesky_names().front());
  s->assemble(p);
  s->prepare();
  std::vector<double> local = f;
  p.bases.to_local(local);
  std::vector<double> u = s->solve(p, local).u;
  p.bases.to_global(u);
  return u;
}

ModelProblem read_model(const std::string &msh, const std::string &problem_text) {
  const ProblemFile file = parse_problem_text(problem_text, "test.problem");
  return make_model_problem(host_common::read_gmsh_file(msh), host_common::read_physical_groups(msh),
                            &file, Material{}, msh);
}

// Surface elements of the given faces of a block, in Gmsh's node order
// (the face routine's order is Gmsh's for 3-, 6-, 4- and 8-node faces).
void add_faces(int surface, const Problem &p, const std::vector<FaceGroup> &faces,
               std::size_t &next_tag) {
  std::map<int, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> by_type;
  for (const FaceGroup &g : faces) {
    const ElementBlock &block = p.mesh.blocks[g.block];
    const host_common::Face face = host_common::topology(*block.type).faces[static_cast<std::size_t>(g.iface - 1)];
    const int type = face.nodes.size() == 3 ? 2 : face.nodes.size() == 6 ? 9 : face.nodes.size() == 4 ? 3 : 16;
    for (std::size_t e : g.elements) {
      by_type[type].first.push_back(next_tag++);
      for (int local : face.nodes)
        by_type[type].second.push_back(
            static_cast<std::size_t>(block.nodes[e * static_cast<std::size_t>(block.type->nodes) +
                                                 static_cast<std::size_t>(local)]) + 1);
    }
  }
  for (const auto &[type, te] : by_type)
    gmsh::model::mesh::addElementsByType(surface, type, te.first, te.second);
}

// The faces of a block that lie on x = 0, y = 0 or z = 0.
std::vector<FaceGroup> symmetry_faces(const Problem &p) {
  std::vector<FaceGroup> out;
  const ElementBlock &block = p.mesh.blocks.front();
  const host_common::Topology topo = host_common::topology(*block.type);
  for (std::size_t f = 0; f < topo.faces.size(); ++f) {
    FaceGroup g{0, static_cast<int>(f) + 1, {}};
    for (std::size_t e = 0; e < block.size(); ++e)
      for (std::size_t c = 0; c < 3; ++c) {
        bool on = true;
        for (int local : topo.faces[f].nodes) {
          const int n = block.nodes[e * static_cast<std::size_t>(block.type->nodes) + static_cast<std::size_t>(local)];
          on = on && std::fabs(p.mesh.coords[3 * static_cast<std::size_t>(n) + c]) <= 1e-12;
        }
        if (on) {
          g.elements.push_back(e);
          break;
        }
      }
    if (!g.elements.empty()) out.push_back(g);
  }
  return out;
}

// Row-major rotation matrices.
using Turn = std::array<double, 9>;
constexpr Turn kNoTurn{1, 0, 0, 0, 1, 0, 0, 0, 1};

std::array<double, 3> turned(const Turn &q, const double *x) {
  return {q[0] * x[0] + q[1] * x[1] + q[2] * x[2], q[3] * x[0] + q[4] * x[1] + q[5] * x[2],
          q[6] * x[0] + q[7] * x[1] + q[8] * x[2]};
}

// The rotation by `angle` about the unit axis (Rodrigues' formula).
Turn rotation(const std::array<double, 3> &axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  const double x = axis[0], y = axis[1], z = axis[2];
  return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
          t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
          t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

// The sector of one type as a model: the solid, the symmetry planes, the
// bore under pressure, the top coupled to the end cap's reference point;
// every point turned by `turn`.
void write_sector_model(const Problem &p, const std::array<double, 3> &reference,
                        const std::string &path, const Turn &turn) {
  gmsh::clear();
  gmsh::model::add("sector");
  const int volume = gmsh::model::addDiscreteEntity(3);
  std::vector<std::size_t> tags(p.mesh.node_count());
  for (std::size_t i = 0; i < tags.size(); ++i) tags[i] = i + 1;
  std::vector<double> coords(p.mesh.coords.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::array<double, 3> x = turned(turn, &p.mesh.coords[3 * i]);
    std::copy(x.begin(), x.end(), coords.begin() + static_cast<long>(3 * i));
  }
  gmsh::model::mesh::addNodes(3, volume, tags, coords);
  const ElementBlock &block = p.mesh.blocks.front();
  const host_common::GmshOrder *order = host_common::gmsh_order_of(block.type->name);
  const std::size_t n = static_cast<std::size_t>(block.type->nodes);
  std::vector<std::size_t> element_tags(block.size()), nodes(block.nodes.size());
  for (std::size_t e = 0; e < block.size(); ++e) {
    element_tags[e] = e + 1;
    for (std::size_t j = 0; j < n; ++j)
      nodes[e * n + static_cast<std::size_t>(order->library_from_gmsh[j])] =
          static_cast<std::size_t>(block.nodes[e * n + j]) + 1;
  }
  gmsh::model::mesh::addElementsByType(volume, order->gmsh_type, element_tags, nodes);
  std::size_t next = block.size() + 1;
  const int symmetry = gmsh::model::addDiscreteEntity(2), bore = gmsh::model::addDiscreteEntity(2),
            top = gmsh::model::addDiscreteEntity(2), point = gmsh::model::addDiscreteEntity(0);
  add_faces(symmetry, p, symmetry_faces(p), next);
  add_faces(bore, p, p.bore, next);
  add_faces(top, p, p.top, next);
  const std::array<double, 3> at = turned(turn, reference.data());
  gmsh::model::mesh::addNodes(0, point, {tags.size() + 1}, {at[0], at[1], at[2]});
  gmsh::model::mesh::addElementsByType(point, 15, {next}, {tags.size() + 1});
  const struct {
    int dim, entity;
    const char *name;
  } groups[] = {{3, volume, "solid"},       {2, symmetry, "symmetry"}, {2, bore, "pressure=1"},
                {2, top, "coupling=cap"},  {0, point, "cap"}};
  for (const auto &g : groups)
    gmsh::model::setPhysicalName(g.dim, gmsh::model::addPhysicalGroup(g.dim, {g.entity}), g.name);
  gmsh::option::setNumber("Mesh.Binary", 1);
  gmsh::write(path);
}

TEST(ElasticityModel, TheSectorAsAModelGivesTheEmbeddedAnswer) {
  host_common::GmshSession session;
  const Cylinder cyl;
  for (const host_common::ElementType &type : host_common::element_types()) {
    if (type.dim != 3) continue;
    SCOPED_TRACE(type.name);
    // The embedded problem with closed ends.
    const Problem embedded = make_problem(sector(type, 2, cyl), cyl, Material{});
    std::vector<double> f = pressure_load(embedded, embedded.bore, cyl.pressure);
    const EndCap cap = end_cap(embedded, cyl.cap_force());
    for (std::size_t d = 0; d < f.size(); ++d) f[d] += cap.forces[d];
    const std::vector<double> expected = solve(embedded, f);

    // As it is, and turned out of the coordinate planes: its symmetry
    // planes then hold the normal component along no axis, and the answer
    // is the embedded one turned.
    for (const Turn &turn : {kNoTurn, rotation({2.0 / 7.0, 3.0 / 7.0, 6.0 / 7.0}, 0.7)}) {
    SCOPED_TRACE(turn == kNoTurn ? "as embedded" : "turned");
    const std::string msh = scratch(std::string("sector-model-") + type.name + ".msh");
    write_sector_model(embedded, cap.coupling.reference, msh, turn);
    const double axial[3] = {0.0, 0.0, cyl.cap_force()};
    const std::array<double, 3> force = turned(turn, axial);
    const ModelProblem model = read_model(
        msh, "solid: E=1000 nu=0.3\ncap: force=" + number(force[0]) + "," + number(force[1]) + "," +
                 number(force[2]) + "\n");
    EXPECT_EQ(model.problem.bases.empty(), turn == kNoTurn);
    const std::vector<double> u = solve(model.problem, model.load);

    // The same nodes, whatever order the file gave them.
    std::map<std::array<double, 3>, std::size_t> index;
    for (std::size_t i = 0; i < model.problem.mesh.node_count(); ++i)
      index[{model.problem.mesh.coords[3 * i], model.problem.mesh.coords[3 * i + 1],
             model.problem.mesh.coords[3 * i + 2]}] = i;
    double largest = 0.0, difference = 0.0;
    for (std::size_t i = 0; i < embedded.mesh.node_count(); ++i) {
      const auto at = index.find(turned(turn, &embedded.mesh.coords[3 * i]));
      ASSERT_NE(at, index.end()) << "node " << i;
      const std::array<double, 3> want = turned(turn, &expected[3 * i]);
      for (std::size_t c = 0; c < 3; ++c) {
        largest = std::max(largest, std::fabs(want[c]));
        difference = std::max(difference, std::fabs(u[3 * at->second + c] - want[c]));
      }
    }
    EXPECT_GT(largest, 1e-4);
    EXPECT_LE(difference, (turn == kNoTurn ? 1e-12 : 1e-10) * largest);

    // Balanced as solved; a scaled, a zero and a NaN field are not.
    const Balance held = balance(model, u);
    EXPECT_LE(held.force_imbalance, 1e-10);
    EXPECT_LE(held.moment_imbalance, 1e-10);
    EXPECT_LE(held.residual, 1e-10);
    EXPECT_LE(held.energy_difference, 1e-10);
    // The bore's pressure is radial: what acts along the axis is the end
    // cap's force.
    const std::array<double, 3> &applied = held.applied_force;
    EXPECT_NEAR(applied[0] * force[0] + applied[1] * force[1] + applied[2] * force[2],
                cyl.cap_force() * cyl.cap_force(), 1e-12 * cyl.cap_force() * cyl.cap_force());
    std::vector<double> twice = u, zero(u.size(), 0.0), nan = u;
    for (double &v : twice) v *= 2.0;
    nan[3 * model.problem.mesh.node_count() / 2] = NAN;
    for (const std::vector<double> *wrong : {&twice, &zero, &nan}) {
      const Balance b = balance(model, *wrong);
      EXPECT_FALSE(b.force_imbalance <= 1e-10 && b.residual <= 1e-10);
      EXPECT_FALSE(b.energy_difference <= 1e-10 && b.work > 0.0);
    }
    }
  }
}

// A box of hexahedra and wedges (extruded) under tetrahedra and pyramids
// (unstructured over the hexahedra's quadrilaterals), in Gmsh's built-in
// kernel.
const char *const kHybridBox = R"(lc = 0.4;
Point(1) = {0, 0, 0, lc}; Point(2) = {1, 0, 0, lc}; Point(3) = {1, 1, 0, lc}; Point(4) = {0, 1, 0, lc};
Point(5) = {2, 0, 0, lc}; Point(6) = {2, 1, 0, lc};
Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};
Line(5) = {2, 5}; Line(6) = {5, 6}; Line(7) = {6, 3};
Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};
Curve Loop(2) = {5, 6, 7, -2}; Plane Surface(2) = {2};
Transfinite Curve{1, 2, 3, 4} = 3; Transfinite Surface{1}; Recombine Surface{1};
ex[] = Extrude {0, 0, 0.5} { Surface{1, 2}; Layers{2}; Recombine; };
up[] = Extrude {0, 0, 0.5} { Surface{ex[0], ex[6]}; };
e = 1e-6;
Physical Volume("E=1000 nu=0.3") = Volume{:};
s() = Surface In BoundingBox{-e, -e, -e, e, 1 + e, 1 + e};
s() += Surface In BoundingBox{-e, -e, -e, 2 + e, e, 1 + e};
s() += Surface In BoundingBox{-e, -e, -e, 2 + e, 1 + e, e};
Physical Surface("symmetry") = {s()};
Physical Surface("traction=1,0,0") = Surface In BoundingBox{2 - e, -e, -e, 2 + e, 1 + e, 1 + e};
)";

TEST(ElasticityModel, AHybridMeshOfEveryTypeCarriesAUniformStress) {
  host_common::GmshSession session;
  const std::string geo = scratch("hybrid-box.geo");
  write_text(geo, kHybridBox);
  for (int order = 1; order <= 2; ++order) {
    SCOPED_TRACE(order);
    const std::string msh = scratch("hybrid-box-" + std::to_string(order) + ".msh");
    host_common::mesh_model(geo, 0, order, msh);
    const ModelProblem model = read_model(msh, "");
    std::set<std::string> types;
    for (const ElementBlock &b : model.problem.mesh.blocks) {
      EXPECT_EQ(b.type->order, order) << b.type->name;
      types.insert(b.type->name);
    }
    EXPECT_EQ(types.size(), 4u);
    const std::vector<double> u = solve(model.problem, model.load);
    // sigma_xx = 1: u = (x, -nu y, -nu z) / E, to the pyramids' quadrature.
    const Material m;
    double error = 0.0;
    for (std::size_t n = 0; n < model.problem.mesh.node_count(); ++n) {
      if (!model.connected[n]) continue;
      const double *x = &model.problem.mesh.coords[3 * n];
      const double exact[3] = {x[0] / m.E, -m.nu * x[1] / m.E, -m.nu * x[2] / m.E};
      for (std::size_t c = 0; c < 3; ++c) error = std::max(error, std::fabs(u[3 * n + c] - exact[c]));
    }
    EXPECT_LE(error, (order == 1 ? 1e-12 : 1e-8) * 2.0 / m.E);
    const Balance b = balance(model, u);
    EXPECT_LE(b.force_imbalance, 1e-10);
    EXPECT_NEAR(b.applied_force[0], 1.0, 1e-12);
  }
}

// A mixed mesh's element data through the field writer: the elements stand
// in the file in the order of their tags (readers such as meshio take the
// data in file order), and each carries its own value.
TEST(ElasticityModel, AMixedMeshsElementDataStaysWithItsElements) {
  const std::string geo = scratch("hybrid-box-fields.geo"), msh = scratch("hybrid-box-fields.msh"),
                    fields = scratch("hybrid-box-fields-out.msh");
  write_text(geo, kHybridBox);
  host_common::Mesh mesh;
  {
    host_common::GmshSession session;  // the writer opens its own
    host_common::mesh_model(geo, 0, 1, msh);
    mesh = host_common::read_gmsh_file(msh);
  }
  mesh.blocks.erase(std::remove_if(mesh.blocks.begin(), mesh.blocks.end(),
                                   [](const ElementBlock &b) { return b.type->dim != 3; }),
                    mesh.blocks.end());
  ASSERT_EQ(mesh.blocks.size(), 4u);
  host_common::GmshField block_of{"block", true, {}};
  std::map<int, double> block_of_type;
  for (std::size_t b = 0; b < mesh.blocks.size(); ++b) {
    block_of_type[host_common::gmsh_order_of(mesh.blocks[b].type->name)->gmsh_type] = static_cast<double>(b);
    block_of.values.insert(block_of.values.end(), mesh.blocks[b].size(), {static_cast<double>(b)});
  }
  {
    host_common::OutputFile out(fields);
    host_common::write_gmsh_fields(out, "fields", {{"", &mesh, 0.0}}, {block_of});
  }
  host_common::GmshSession session;
  gmsh::open(fields);
  std::vector<int> types;
  std::vector<std::vector<std::size_t>> tags, nodes;
  gmsh::model::mesh::getElements(types, tags, nodes, 3);
  std::vector<std::size_t> in_file;
  for (const auto &t : tags) in_file.insert(in_file.end(), t.begin(), t.end());
  EXPECT_TRUE(std::is_sorted(in_file.begin(), in_file.end()));
  std::vector<int> views;
  gmsh::view::getTags(views);
  ASSERT_EQ(views.size(), 1u);
  std::string kind;
  std::vector<std::size_t> data_tags;
  std::vector<std::vector<double>> data;
  double time = 0.0;
  int components = 0;
  gmsh::view::getModelData(views[0], 0, kind, data_tags, data, time, components);
  std::map<std::size_t, double> value;
  for (std::size_t i = 0; i < data_tags.size(); ++i) value[data_tags[i]] = data[i].at(0);
  for (std::size_t t = 0; t < types.size(); ++t)
    for (std::size_t tag : tags[t]) EXPECT_EQ(value.at(tag), block_of_type.at(types[t])) << types[t];
}

TEST(ElasticityModel, BadProblemFilesAreNamedAndUnsupportedModelsRefused) {
  // A box, its two ends, a reference point beyond one of them, the edge
  // x = z = 0 and the corner (0, 0, 1).
  {
    host_common::GmshSession session;
    gmsh::clear();
    gmsh::model::add("box");
    gmsh::model::occ::addBox(0, 0, 0, 2, 1, 1);
    const int tip = gmsh::model::occ::addPoint(2.5, 0.5, 0.5);
    gmsh::model::occ::synchronize();
    gmsh::option::setNumber("Mesh.MeshSizeMax", 0.5);
    gmsh::model::mesh::generate(3);
    const double e = 1e-6;
    gmsh::vectorpair edge, corner;
    gmsh::model::getEntitiesInBoundingBox(-e, -e, -e, e, 1 + e, e, edge, 1);
    gmsh::model::getEntitiesInBoundingBox(-e, -e, 1 - e, e, e, 1 + e, corner, 0);
    ASSERT_EQ(edge.size(), 1u);
    ASSERT_EQ(corner.size(), 1u);
    gmsh::model::setPhysicalName(3, gmsh::model::addPhysicalGroup(3, {1}), "solid");
    gmsh::model::setPhysicalName(2, gmsh::model::addPhysicalGroup(2, {1}), "left");
    gmsh::model::setPhysicalName(2, gmsh::model::addPhysicalGroup(2, {2}), "right");
    gmsh::model::setPhysicalName(0, gmsh::model::addPhysicalGroup(0, {tip}), "tip");
    gmsh::model::setPhysicalName(1, gmsh::model::addPhysicalGroup(1, {edge[0].second}), "edge");
    gmsh::model::setPhysicalName(0, gmsh::model::addPhysicalGroup(0, {corner[0].second}), "corner");
    gmsh::write(scratch("box-model.msh"));
    // A cylinder: its mantle is no plane.
    gmsh::clear();
    gmsh::model::add("cylinder");
    gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, 1, 1);
    gmsh::model::occ::synchronize();
    gmsh::model::mesh::generate(3);
    gmsh::model::setPhysicalName(3, gmsh::model::addPhysicalGroup(3, {1}), "solid");
    gmsh::model::setPhysicalName(2, gmsh::model::addPhysicalGroup(2, {1}), "mantle");
    gmsh::model::setPhysicalName(2, gmsh::model::addPhysicalGroup(2, {2, 3}), "ends");
    gmsh::write(scratch("cylinder-model.msh"));
  }
  const std::string good = "solid: E=1000 nu=0.3\nleft: fixed\nright: coupling=tip\ntip: force=0,0,-1 moment=1,0,0\n";
  // The edge and the corner held instead of the left end.
  const std::string pinned = "solid: E=1000 nu=0.3\nleft: ignore\nright: coupling=tip\ntip: force=0,0,-1 moment=1,0,0\n";
  const struct {
    std::string text;
    int status;
    std::string message;
    std::string model = "box-model.msh";
  } cases[] = {
      {good, 0, "Checks: 4 of 4 hold"},
      {good + "nowhere: fixed\n", 2, "line 5: the model '" + scratch("box-model.msh") + "' has no physical group 'nowhere'"},
      {"solid: E=1000\nleft: fixed\ntip: ignore\n", 2, "physical surface 'right' carries nothing"},
      {pinned + "edge: fixed\ncorner: fixed_x\n", 0, "Checks: 4 of 4 hold"},
      {pinned + "edge: fixed\n", 3, "not supported: the supports leave 1 rigid-body motions free (rotation about y)"},
      {pinned + "edge: pressure=1\n", 2, "physical curve 'edge': 'pressure=1' applies to surfaces, not to a curve"},
      {pinned + "edge: fixed\ncorner: symmetry\n", 2, "physical point 'corner': 'symmetry' applies to surfaces, not to a point"},
      {"solid: E=1\nleft: fixed\nright: coupling=tip\ntip: fixed force=1,0,0\n", 2, "physical point 'tip': node "},
      {"solid: fixed\nleft: fixed\nright: ignore\ntip: ignore\n", 2, "physical volume 'solid': 'fixed' applies to surfaces, curves and points, not to a volume"},
      {"solid: E=1\nmantle: symmetry\nends: fixed\n", 2, "physical surface 'mantle': surface elements ", "cylinder-model.msh"},
      {"solid: pressure=1\nleft: fixed\nright: ignore\ntip: ignore\n", 2, "physical volume 'solid': 'pressure=1' applies to surfaces, not to a volume"},
      {"solid: E=1\nleft: fixed E=5\nright: ignore\ntip: ignore\n", 2, "physical surface 'left': 'fixed E=5' (a material) applies to volumes, not to a surface"},
      {"solid: E=-5\n", 2, "line 1: E=-5 must be positive"},
      {"solid: nu=0.5\n", 2, "line 1: nu=0.5 must lie between -1 and 0.5 (both excluded)"},
      {"left: clamped\n", 2, "line 1: unknown condition 'clamped'"},
      {"left: fixed\n\nleft: fixed_x\n", 2, "line 3: group 'left' is already given on line 1"},
      {"solid: E=1\nleft: fixed\nright: coupling=nothere\ntip: ignore\n", 2, "physical surface 'right': coupling=nothere needs one physical point of that name, and the model has 0"},
      {"solid: E=1\nleft: fixed\nright: pressure=1\ntip: force=1,0,0\n", 2, "physical point 'tip': a force or moment needs a surface with coupling=tip"},
      {"solid: E=1\nleft: ignore\nright: pressure=1\ntip: ignore\n", 3, "not supported: the supports leave 6 rigid-body motions free"},
      {"solid: E=1\nleft: fixed_x\nright: pressure=1\ntip: ignore\n", 3, "not supported: the supports leave 3 rigid-body motions free (translation along y, translation along z, rotation about x)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string problem = scratch("box-model.problem");
    // The box's edge and corner carry nothing where a case does not say.
    const bool box = c.model == "box-model.msh";
    write_text(problem, c.text + (box && c.text.find("edge:") == std::string::npos ? "edge: ignore\n" : "") +
                            (box && c.text.find("corner:") == std::string::npos ? "corner: ignore\n" : ""));
    const host_testing::ProgramRun run = host_testing::run_executable(
        ELASTICITY_PROGRAM, "'" + scratch(c.model) + "' --problem '" + problem + "'");
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // The good problem's fields: displacement and reactions per node, stress
  // and von Mises stress per element.
  const std::string problem = scratch("box-model.problem"), fields = scratch("box-fields.msh");
  write_text(problem, good + "edge: ignore\ncorner: ignore\n");
  std::remove(fields.c_str());
  const host_testing::ProgramRun run = host_testing::run_executable(
      ELASTICITY_PROGRAM, "'" + scratch("box-model.msh") + "' --problem '" + problem + "' --output '" + fields + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  std::ifstream in(fields);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char *name : {"\"displacement\"", "\"reaction\"", "\"stress\"", "\"von_mises\""})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

// Energies E - C h^(2p) at h = 1, 1/2, 1/4, after a level that is not
// theirs: the order and the extrapolated energy come from the last three.
TEST(ElasticityModel, TheObservedOrderAndTheExtrapolationComeFromTheLastThreeLevels) {
  for (const double p : {1.0, 2.0}) {
    SCOPED_TRACE(p);
    ModelStudy study;
    for (const double h : {3.0, 1.0, 0.5, 0.25}) {
      ModelLevel l;
      l.work = 7.0 - 0.3 * std::pow(h, 2.0 * p) * (h > 2.0 ? 5.0 : 1.0);
      study.levels.push_back(l);
    }
    add_model_orders(study);
    ASSERT_TRUE(study.energy_order.has_value());
    EXPECT_NEAR(*study.energy_order, p, 1e-12);
    EXPECT_NEAR(*study.energy_extrapolated, 7.0, 1e-12);
  }
}

// The sector model (its exact solution smooth) on linear tetrahedra at three
// levels of Gmsh's uniform refinement: the observed order lies near one and
// the extrapolated energy near the exact one (3.0892327e-3). A missing
// half or a wrong logarithm in the order, or levels that are not one
// halving apart, leave the band.
TEST(ElasticityModel, TheSectorsEnergyConvergesAtTheLinearElementsOrder) {
  const std::string models = ELASTICITY_MODELS;
  const host_testing::ProgramRun run = host_testing::run_executable(
      ELASTICITY_PROGRAM, "'" + models + "/sector.geo' --problem '" + models +
                              "/sector.problem' --refine 3 --json");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto value = [&](const std::string &key) {
    const std::size_t at = run.output.find("\"" + key + "\": ");
    return at == std::string::npos ? NAN : std::strtod(run.output.c_str() + at + key.size() + 4, nullptr);
  };
  const double order = value("energy_order");
  EXPECT_GT(order, 0.75) << run.output;
  EXPECT_LT(order, 1.05) << run.output;
  EXPECT_NEAR(value("energy_extrapolated") / 3.0892327e-3, 1.0, 2e-3) << run.output;
}

#else

TEST(ElasticityModel, NeedsGmsh) { GTEST_SKIP() << "this build has no Gmsh"; }

#endif

}  // namespace
