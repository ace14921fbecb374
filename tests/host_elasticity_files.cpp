// The elasticity program's files: output targets (a symbolic link written
// through, a read-only file refused, temporaries removed when a signal ends
// the run and after a process that left them is gone) and mesh files (tags
// in messages, any number of 2.2 element tags, files named by path when
// their base names collide, options that do not apply refused, nodes no
// element uses left out, inverted and tangled elements refused, a singular
// system named on standard error alone).
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gmsh_node_order.hpp"
#if ZUNVEK_HAVE_GMSH
#include <gmsh.h>

#include "gmsh_io.hpp"
#include "gmsh_sector.hpp"
#endif
#include "program_run.hpp"
#include "sector_problem.hpp"

namespace {

using namespace elasticity;
using host_testing::run_executable;

// A fresh directory of its own per case.
std::string folder(const std::string &name) {
  const std::string path = std::string(ELASTICITY_SCRATCH) + "/files-" + name;
  EXPECT_EQ(std::system(("rm -rf '" + path + "' && mkdir -p '" + path + "'").c_str()), 0);
  return path;
}

std::string contents(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> hidden_entries(const std::string &directory) {
  std::vector<std::string> out;
  if (DIR *d = opendir(directory.c_str())) {
    while (const dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name[0] == '.') out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

void write(const std::string &path, const std::string &text) { std::ofstream(path) << text; }


TEST(ElasticityFiles, OutputTargets) {
  {
    // A symbolic link: the file it names is replaced, the link kept.
    const std::string d = folder("link");
    write(d + "/real.vtu", "old");
    ASSERT_EQ(symlink("real.vtu", (d + "/link.vtu").c_str()), 0);
    const auto run = run_executable(ELASTICITY_PROGRAM, "--refine 1 --type ebhe8 --output '" + d + "/link.vtu'");
    EXPECT_EQ(run.status, 0) << run.output;
    struct stat st {};
    ASSERT_EQ(lstat((d + "/link.vtu").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(contents(d + "/real.vtu").find("</VTKFile>"), std::string::npos);
  }
  {
    // A read-only target: refused, untouched.
    const std::string d = folder("read-only");
    write(d + "/u.vtu", "old");
    chmod((d + "/u.vtu").c_str(), 0444);
    const auto run = run_executable(ELASTICITY_PROGRAM, "--refine 1 --type ebhe8 --output '" + d + "/u.vtu'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("cannot write '" + d + "/u.vtu': it is read-only"), std::string::npos) << run.output;
    EXPECT_EQ(contents(d + "/u.vtu"), "old");
  }
  for (const char *signal : {"INT", "TERM"}) {
    // A run ended by a signal while its temporary exists leaves nothing.
    const std::string d = folder(std::string("signal-") + signal);
    // Job control (set -m) keeps SIGINT as it is for the background run;
    // the signal goes once its temporary exists (at most 60 s).
    const std::string command = "bash -c \"set -m; '" ELASTICITY_PROGRAM "' --refine 4 --output '" + d +
                                "/u.vtu' >/dev/null 2>&1 & p=\\$!; for i in \\$(seq 600); do "
                                "ls -a '" + d + "' | grep -q '^[.]u[.]vtu[.]' && break; sleep 0.1; done; kill -" +
                                signal + " \\$p; wait \\$p\"";
    EXPECT_NE(std::system(command.c_str()), 0) << signal;
    EXPECT_EQ(hidden_entries(d), std::vector<std::string>{}) << signal;
  }
  {
    // Temporaries of a process that is gone (SIGKILL) go with the next run
    // to the same name; a running process's stay.
    const std::string d = folder("stale");
    const std::string alive = ".u.vtu." + std::to_string(getpid()) + ".abcdef";
    write(d + "/.u.vtu.2147480000.abcdef", "");
    ASSERT_EQ(mkdir((d + "/.u.vtu.2147480001.pipe.abcdef").c_str(), 0700), 0);
    write(d + "/.u.vtu.2147480001.pipe.abcdef/u.vtu", "");
    write(d + "/" + alive, "");
    const auto run = run_executable(ELASTICITY_PROGRAM, "--refine 1 --type ebhe8 --output '" + d + "/u.vtu'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(hidden_entries(d), std::vector<std::string>{alive});
  }
}

#if ZUNVEK_HAVE_GMSH
// The embedded mesh of a type as a 2.2 file: node tags from 1001, element
// tags from 101, each element line with the given tags (count first).
std::string msh22(const Mesh &mesh, const std::string &tags) {
  std::ostringstream f;
  f.precision(17);
  f << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" << mesh.node_count() << "\n";
  for (std::size_t n = 0; n < mesh.node_count(); ++n)
    f << 1001 + n << " " << mesh.coords[3 * n] << " " << mesh.coords[3 * n + 1] << " "
      << mesh.coords[3 * n + 2] << "\n";
  std::size_t total = 0;
  for (const ElementBlock &b : mesh.blocks) total += b.size();
  f << "$EndNodes\n$Elements\n" << total << "\n";
  std::size_t tag = 101;
  for (const ElementBlock &b : mesh.blocks) {
    const host_common::GmshOrder &order = *host_common::gmsh_order_of(b.type->name);
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    for (std::size_t e = 0; e < b.size(); ++e) {
      std::vector<int> gmsh(n);
      for (std::size_t j = 0; j < n; ++j)
        gmsh[static_cast<std::size_t>(order.library_from_gmsh[j])] = b.nodes[e * n + j];
      f << tag++ << " " << order.gmsh_type << " " << tags;
      for (int node : gmsh) f << " " << 1001 + node;
      f << "\n";
    }
  }
  f << "$EndElements\n";
  return f.str();
}

Mesh level1(const char *type) {
  return sector(*host_common::find_element_type(type), 1, Cylinder{});
}

TEST(ElasticityFiles, MeshFiles) {
  const std::string d = folder("meshes");
  // Same base name in two folders: the embedded hexahedra, and Gmsh's
  // tetrahedra in two partitions written in format 2.2 (element lines of
  // four tags and more: physical, elementary, partitions and their tags).
  mkdir((d + "/a").c_str(), 0755);
  mkdir((d + "/b").c_str(), 0755);
  write(d + "/a/sector.msh", msh22(level1("ebhe8"), "2 0 1"));
  {
    host_common::GmshSession gmsh;
    host_testing::mesh_sector_in_gmsh();
    gmsh::model::mesh::partition(2);
    gmsh::option::setNumber("Mesh.MshFileVersion", 2.2);
    gmsh::write(d + "/b/sector.msh");
  }
  ASSERT_NE(contents(d + "/b/sector.msh").find("\n1 15 4 "), std::string::npos);
  const auto both = run_executable(ELASTICITY_PROGRAM, "'" + d + "/a/sector.msh' '" + d + "/b/sector.msh'");
  EXPECT_EQ(both.status, 0) << both.output;
  EXPECT_NE(both.output.find(d + "/a/sector.msh"), std::string::npos) << both.output;
  EXPECT_NE(both.output.find(d + "/b/sector.msh"), std::string::npos) << both.output;

  // A node of a point element alone, which no solid uses, outside the
  // sector: left out with a note.
  const Mesh hex = level1("ebhe8");
  std::string spare = msh22(hex, "2 0 1");
  for (const auto &[section, count] : {std::pair{std::string("$Nodes\n"), hex.node_count()},
                                       std::pair{std::string("$Elements\n"), hex.blocks[0].size()}}) {
    const std::size_t at = spare.find(section) + section.size();
    spare.replace(at, std::to_string(count).size(), std::to_string(count + 1));
  }
  spare.insert(spare.find("$EndNodes"), "5000 9 9 9\n");
  spare.insert(spare.find("$EndElements"), "200 15 2 0 1 5000\n");
  write(d + "/spare.msh", spare);

  // Inverted: element 103 with its top and bottom swapped. Tangled: one
  // mid-side node of element 102 of the 20-node hexahedra moved through
  // its element.
  Mesh inverted = level1("ebhe8");
  for (int k = 0; k < 4; ++k) std::swap(inverted.blocks[0].nodes[2 * 8 + k], inverted.blocks[0].nodes[2 * 8 + 4 + k]);
  write(d + "/inverted.msh", msh22(inverted, "2 0 1"));
  Mesh tangled = level1("ebhe20");
  {
    const int *e = &tangled.blocks[0].nodes[20];
    double centre[3] = {0, 0, 0};
    for (int j = 0; j < 8; ++j)
      for (int c = 0; c < 3; ++c) centre[c] += tangled.coords[3 * static_cast<std::size_t>(e[j]) + c] / 8;
    double *mid = &tangled.coords[3 * static_cast<std::size_t>(e[8])];
    for (int c = 0; c < 3; ++c) mid[c] = centre[c] + 0.9 * (centre[c] - mid[c]);
  }
  write(d + "/tangled.msh", msh22(tangled, "2 0 1"));
  // Lifted off the supports: singular.
  Mesh lifted = level1("ebhe8");
  for (std::size_t n = 0; n < lifted.node_count(); ++n) {
    double *x = &lifted.coords[3 * n];
    const double r = std::hypot(x[0], x[1]), angle = 0.17453292519943295 + std::atan2(x[1], x[0]) * (70.0 / 90.0);
    x[0] = r * std::cos(angle);
    x[1] = r * std::sin(angle);
    x[2] = 0.1 + 0.9 * x[2];
  }
  write(d + "/lifted.msh", msh22(lifted, "2 0 1"));
  // A NaN with a payload.
  std::string nan = msh22(level1("ebhe8"), "2 0 1");
  const std::size_t first = nan.find("\n1001 ") + 6;
  nan.replace(first, nan.find(' ', first) - first, "nan(0x12)");
  write(d + "/nan.msh", nan);

  const struct {
    std::string args;
    int status;
    std::string message;
    bool only_stdout;
  } cases[] = {
      {"'" + d + "/spare.msh'", 0, "zunvek-elasticity: note: spare.msh: 1 node that no element uses is left out", false},
      {"'" + d + "/inverted.msh'", 2, "inverted.msh: 1 element is inverted or tangled (the Jacobian determinant is not positive at a point of its rule or at a node): ebhe8 103", false},
      {"'" + d + "/tangled.msh'", 2, "tangled.msh: 1 element is inverted or tangled (the Jacobian determinant is not positive at a point of its rule or at a node): ebhe20 102", false},
      {"'" + d + "/nan.msh'", 2, "nan.msh': line 6: node coordinate 'nan(0x12)' is not a number", false},
      {"'" + d + "/a/sector.msh' --refine 2", 2, "zunvek-elasticity: --refine applies to the embedded meshes, not to mesh files or --generate", false},
      {"--type ebhe8 '" + d + "/a/sector.msh'", 2, "zunvek-elasticity: --type applies to the embedded meshes", false},
      {"--solver cholmod '" + d + "/lifted.msh'", 3, "zunvek-elasticity: the stiffness matrix is not positive definite: ", false},
      {"--solver eigen '" + d + "/lifted.msh'", 3, "zunvek-elasticity: the stiffness matrix is not positive definite: ", false},
      // Solver messages on standard error alone: --json's output stays
      // empty on a failure.
      {"--json '" + d + "/lifted.msh'", 3, "", true},
  };
  for (const auto &c : cases) {
    const auto run = run_executable(ELASTICITY_PROGRAM, c.args, c.only_stdout);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
    if (c.only_stdout)
      EXPECT_EQ(run.output, "") << c.args;
    else
      EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    EXPECT_EQ(run.output.find("/proc/self/fd"), std::string::npos) << c.args;
  }
#if ZUNVEK_HAVE_PETSC
  // The node no element uses is left out alike on two ranks.
  const auto petsc = run_executable("mpirun", "--oversubscribe -n 2 '" ELASTICITY_PROGRAM "' --petsc '" + d + "/spare.msh'",
                                    false, "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 timeout 120 ");
  EXPECT_EQ(petsc.status, 0) << petsc.output;
  EXPECT_NE(petsc.output.find("note: spare.msh: 1 node that no element uses is left out"), std::string::npos);
#endif
}
#endif

}  // namespace
