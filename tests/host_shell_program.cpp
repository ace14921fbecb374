// The shell program's answers: the course's checks, the JSON report, and
// bad input (exit status 2, named): zero or negative thickness, NaN
// coordinates, an element with a collapsed normal, a structure without
// supports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "program_run.hpp"

namespace {

using host_testing::run_executable;


// A Gmsh 2.2 file of 4-node quadrilaterals; nodes (x, y, z) as text,
// numbered from first_node.
std::string write_msh(const std::string &name, const std::vector<std::string> &nodes,
                      const std::vector<std::string> &quads, std::size_t first_node = 1) {
  const std::string path = std::string(SHELL_SCRATCH) + "/" + name;
  std::ofstream f(path);
  f << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" << nodes.size() << "\n";
  for (std::size_t i = 0; i < nodes.size(); ++i) f << i + first_node << " " << nodes[i] << "\n";
  f << "$EndNodes\n$Elements\n" << quads.size() << "\n";
  for (std::size_t i = 0; i < quads.size(); ++i) f << i + 1 << " 3 2 1 1 " << quads[i] << "\n";
  f << "$EndElements\n";
  return path;
}

// A strip of two quadrilaterals along x from 0 to 12, width 1.1: a flat
// beam for the twisted beam's supports and loads.
std::string strip(const std::string &name, const std::string &node5 = "6 0.55 0") {
  return write_msh(name, {"0 -0.55 0", "6 -0.55 0", "12 -0.55 0", "12 0.55 0", node5, "0 0.55 0"},
                   {"1 2 5 6", "2 3 4 5"});
}

const std::string kMaterial = " --thickness 0.32 --E 29e6 --nu 0.22";

TEST(ShellProgram, CourseAtEightPerSideHoldsItsChecks) {
  const auto run = run_executable(SHELL_PROGRAM, "--refine 8", true);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::size_t last = run.output.rfind("Checks: ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(run.output.find('\n', last), run.output.size() - 1);  // the last line
  EXPECT_NE(run.output.find("MITC4"), std::string::npos);
}

TEST(ShellProgram, HelpAndVersionTellWhatItIs) {
  const auto help = run_executable(SHELL_PROGRAM, "--help");
  EXPECT_EQ(help.status, 0);
  for (const char *word : {"Usage: zunvek-shell", "--benchmark", "--thickness-factor", "MITC4", "Exit status"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
  const auto version = run_executable(SHELL_PROGRAM, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output.rfind("zunvek-shell ", 0), 0u) << version.output;
}

TEST(ShellProgram, JsonHasTheCasesAndTheChecks) {
  const auto run = run_executable(SHELL_PROGRAM, "--benchmark scordelis-lo --type ebqu4 --refine 8 --json", true);
  EXPECT_EQ(run.status, 0);
  for (const char *key : {"\"benchmarks\"", "\"name\": \"scordelis-lo\"", "\"reference\": 0.3024",
                          "\"formulation\": \"MITC4\"", "\"per_side\": 8", "\"assembly_s\"",
                          "\"solve_s\"", "\"checks\""})
    EXPECT_NE(run.output.find(key), std::string::npos) << key;
}

std::string read_file(const std::string &path) {
  std::ifstream f(path);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every case of the run, at its finest mesh, in one file, under the same
// blank-free names in every format the build writes.
TEST(ShellProgram, OutputHoldsTheFinestMeshOfEveryCase) {
  std::vector<std::string> formats = {".vtu"};
  if (ZUNVEK_HAVE_GMSH) formats.insert(formats.end(), {".msh", ".pos"});
  for (const std::string &format : formats) {
    const std::string path = std::string(SHELL_SCRATCH) + "/roof" + format;
    std::remove(path.c_str());
    const auto run = run_executable(SHELL_PROGRAM, "--benchmark scordelis-lo --type ebtr6 --type ebqu4 "
                                                   "--refine 8 --output '" + path + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string text = read_file(path);
    // ebqu4 at 8 per side (64 cells) and ebtr6 at 8 per side (128), and
    // neither 4-per-side mesh.
    if (format == ".vtu") {
      EXPECT_NE(text.find("NumberOfCells=\"192\""), std::string::npos) << text.substr(0, 400);
    }
    if (format == ".msh") {
      EXPECT_NE(text.find("scordelis-lo ebqu4 8 per side"), std::string::npos);
      EXPECT_NE(text.find("scordelis-lo ebtr6 8 per side"), std::string::npos);
    }
    for (const char *name : {"displacement", "rotation", "director", "lamina_stress", "lamina_e1",
                             "lamina_e2", "lamina_normal", "lamina_frame_point"})
      EXPECT_NE(text.find("\"" + std::string(name) + "\""), std::string::npos) << format << " " << name;
  }
}

TEST(ShellProgram, AGmshSurfaceMeshIsSolvedWithANamedProblemsSupports) {
  if (!ZUNVEK_HAVE_GMSH) GTEST_SKIP() << "built without Gmsh";
  const auto run = run_executable(SHELL_PROGRAM, "--mesh '" + strip("strip.msh") +
                                                     "' --benchmark twisted-beam-normal" + kMaterial);
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(ShellProgram, BadInputIsNamedWithStatusTwo) {
  struct Case {
    std::string args, says;
  };
  const std::string good = strip("good.msh");
  std::vector<Case> cases = {
      {"--benchmark no-such-thing", "no benchmark"},
      {"--refine 3", "--refine"},
      {"--thickness 1", "go with --mesh"},
  };
  if (ZUNVEK_HAVE_GMSH) cases.insert(cases.end(), {
      {"--mesh '" + good + "' --benchmark twisted-beam-normal --thickness 0 --E 29e6 --nu 0.22",
       "--thickness must be positive"},
      {"--mesh '" + good + "' --benchmark twisted-beam-normal --thickness -1 --E 29e6 --nu 0.22",
       "--thickness must be positive"},
      {"--mesh '" + strip("nan.msh", "nan 0 0") + "' --benchmark twisted-beam-normal" + kMaterial,
       "nan.msh"},
      {"--mesh '" + write_msh("collapsed.msh", {"0 0 0", "1 0 0", "2 0 0", "0 1 0", "1 1 0", "2 1 0"},
                              {"1 2 5 4", "2 3 3 2"}) +
           "' --benchmark twisted-beam-normal" + kMaterial,
       "element 2"},
      // The file's node number, not the host's: the second quadrilateral
      // turned over cancels the normals along the edge they share.
      {"--mesh '" + write_msh("folded.msh", {"0 0 0", "1 0 0", "2 0 0", "0 1 0", "1 1 0", "2 1 0"},
                              {"101 102 105 104", "102 105 106 103"}, 101) +
           "' --benchmark twisted-beam-normal" + kMaterial,
       "node 102: no director"},
      {"--mesh '" + write_msh("floating.msh", {"20 30 0", "21 30 0", "21 31 0", "20 31 0"}, {"1 2 3 4"}) +
           "' --benchmark scordelis-lo" + kMaterial,
       "no supports"},
  });
  for (const Case &c : cases) {
    const auto run = run_executable(SHELL_PROGRAM, c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
  }
}

}  // namespace
