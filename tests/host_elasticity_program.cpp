// The elasticity program as a user meets it: its checks on the default
// levels, its fields on request, and bad input answered with a message,
// status 2 and nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.hpp"

#if ZUNVEK_HAVE_GMSH
#include <gmsh.h>

#include "gmsh_io.hpp"
#include "gmsh_sector.hpp"
#endif

namespace {

using host_testing::ProgramRun;

// The argument string reaches a shell, which is why callers put single quotes around mesh paths.
// By default the output includes the messages that the bad-input tests compare; the help and JSON
// tests pass true to get standard output alone.
ProgramRun run_elasticity(const std::string &args, bool only_stdout = false) {
  return host_testing::run_executable(ELASTICITY_PROGRAM, args, only_stdout);
}

// True for whatever stat can reach, a directory included; a failed stat of any kind counts as
// absent.
bool exists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The names are fixed, so a file from an earlier run can still be there. Tests that judge an
// output by its presence or content remove it before they start the program.
std::string scratch(const std::string &name) {
  return std::string(ELASTICITY_SCRATCH) + "/" + name;
}

// A file that cannot be opened gives an empty string, not an error, so the checks on the text are
// what fail.
std::string contents(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ElasticityProgram, DefaultLevelsConvergeAndEveryCheckHolds) {
  const auto run = run_elasticity("--refine 3");
  ASSERT_EQ(run.status, 0) << run.output;
  std::smatch m;
  // The matches point into run.output instead of copying it, so run has to outlive m.
  ASSERT_TRUE(std::regex_search(run.output, m, std::regex("Checks: (\\d+) of (\\d+) hold")));
  // Both counts are compared as text. Equality alone would also accept "0 of 0", hence the lower
  // bound that follows: 2 * 6 * 3 + 6 + 8 = 50 checks.
  EXPECT_EQ(m[1], m[2]);
  // Per load case the two orders and the bore displacement of the six
  // types; with closed ends also the reference point of the six and the
  // coupling of all eight.
  EXPECT_GE(std::stoi(m[2]), 2 * 6 * 3 + 6 + 8);
  // Cutting the output at this heading keeps type names in earlier tables from satisfying the
  // loop. Without the heading, find gives npos and substr throws, which fails the test.
  const std::string orders = run.output.substr(run.output.find("Observed orders"));
  for (const char *type : {"ebhe8", "ebhe20", "ebte4", "ebte10", "ebwe6", "ebwe15", "ebpy5", "ebpy13"})
    EXPECT_NE(orders.find(std::string("\n") + type), std::string::npos) << type;
}

TEST(ElasticityProgram, BadInputGetsAMessageStatus2AndWritesNothing) {
  const std::string out = scratch("bad-input.vtu");
  // A leftover from an earlier run would otherwise look like something a refused run had written.
  std::remove(out.c_str());
  const struct {
    std::string args, message;
  } cases[] = {
      {"--frobnicate", "unknown option '--frobnicate' (see --help)"},
      {"--nu 0.5", "--nu must lie between -1 and 0.5 (both excluded)"},
      {"--nu -1", "--nu must lie between -1 and 0.5 (both excluded)"},
      {"--nu nan", "--nu needs a finite number, not 'nan'"},
      {"--E 0", "--E must be positive"},
      {"--E -2", "--E must be positive"},
      {"--E", "--E needs a value"},
      {"--refine 0", "--refine needs a positive whole number, not '0'"},
      {"--refine 8", "--refine 8 is beyond the largest level 7"},
      {"--refine 7", "level 7 needs about "},
      {"--type ebtr3", "--type needs a solid routine (ebhe8 ... ebpy13), not 'ebtr3'"},
      {"--solver lu", "--solver is cholmod or eigen, not 'lu'"},
      {"--first-level 3 --refine 2", "--first-level 3 is beyond --refine 2"},
      {"--output " + scratch("fields.txt"), "--output writes "},
      {"--output /nonexistent-folder/f.vtu", "cannot write '/nonexistent-folder/f.vtu': No such file or directory"},
      {"-- -ksp_monitor", "options after -- are PETSc's and need --petsc"},
  };
  for (const auto &c : cases) {
    // The valid output comes first so that every refusal has a file it could have written. It also
    // has to precede the case's own arguments because one case starts with "--", after which
    // options are no longer the program's own.
    const auto run = run_elasticity("--output " + out + " " + c.args);
    EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
    // rfind with position 0 matches only at the start, so the message must open the output; text
    // may follow it, as in the "needs about" case.
    EXPECT_EQ(run.output.rfind("zunvek-elasticity: " + c.message, 0), 0u) << c.args << "\n" << run.output;
    // The first newline has to be the last character, which rules out both a second line and a
    // missing line end.
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.args << ": one line";
    EXPECT_FALSE(exists(out)) << c.args;
  }
}

#if ZUNVEK_HAVE_GMSH
TEST(ElasticityProgram, SolvesAGmshMeshOfTheSector) {
  const std::string file = scratch("sector.msh");
  {
    // The session lives only in this block and is gone before the program opens the file.
    host_common::GmshSession gmsh;
    host_testing::mesh_sector_in_gmsh();
    // Raising the order turns the 4-node tetrahedra into 10-node ones, so it has to happen after
    // meshing and before writing.
    gmsh::model::mesh::setOrder(2);
    gmsh::write(file);
  }
  const auto run = run_elasticity("'" + file + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  // Its 10-node tetrahedra (and the triangles of its surfaces left aside),
  // solved for both loads with small errors.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"(\nebte10 +0 +\d+ +\d+ +([0-9.e+-]+) +([0-9.e+-]+))")))
      << run.output;
  EXPECT_LT(std::stod(m[1]), 1e-2);
  EXPECT_LT(std::stod(m[2]), 1e-1);
  EXPECT_NE(run.output.find("(sector.msh)"), std::string::npos);
}

TEST(ElasticityProgram, BadMeshFilesGetStatus2) {
  const std::string outside = scratch("outside.msh");
  {
    // A tetrahedron that is not in the sector.
    std::ofstream f(outside);
    // Node tags 11 to 14: messages name the file's tags.
    f << "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Nodes\n1 4 11 14\n3 1 0 4\n11\n12\n13\n14\n"
         "5 0 0\n6 0 0\n5 1 0\n5 0 1\n$EndNodes\n$Elements\n1 1 1 1\n3 1 4 1\n1 11 12 13 14\n$EndElements\n";
  }
  // The mesh file itself as the output: refused, the file untouched.
  const auto self = run_elasticity("'" + outside + "' --output '" + outside + "'");
  EXPECT_EQ(self.status, 2) << self.output;
  // Had the output replaced or truncated the mesh, this first line would be gone. The loop below
  // reads the same file again and relies on its nodes being intact.
  std::ifstream again(outside);
  std::string first;
  std::getline(again, first);
  EXPECT_EQ(first, "$MeshFormat");
  for (const auto &[file, message] :
       {std::pair{scratch("no-such.msh"), std::string("cannot open mesh file")},
        std::pair{outside, std::string("outside.msh: node 11 lies outside the cylinder sector")}}) {
    const auto run = run_elasticity("'" + file + "'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("zunvek-elasticity: " + message), std::string::npos) << run.output;
  }
}
#endif

TEST(ElasticityProgram, OutputHoldsTheFinestLevelsFields) {
  const std::string out = scratch("fields.vtu");
  std::remove(out.c_str());
  const auto run = run_elasticity("--refine 2 --type ebhe20 --output " + out);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string text = contents(out);
  // Level 2 of the 20-node hexahedra: 64 cells of VTK's type 25, all 20
  // nodes each.
  EXPECT_NE(text.find("NumberOfCells=\"64\""), std::string::npos);
  // Only the first cell's type is compared here. The offsets 20 and 40 in the next check show that
  // the first two cells take 20 nodes each.
  EXPECT_NE(text.find("Name=\"types\" format=\"ascii\">\n25\n"), std::string::npos);
  EXPECT_NE(text.find("Name=\"offsets\" format=\"ascii\">\n20\n40\n"), std::string::npos);
  for (const char *field : {"displacement_open", "displacement_closed", "stress_open", "stress_closed"})
    EXPECT_NE(text.find(std::string("Name=\"") + field + "\""), std::string::npos) << field;
  // The closing tag and its newline are 11 characters; finding them at the very end shows the file
  // was written to completion.
  EXPECT_EQ(text.substr(text.size() - 11), "</VTKFile>\n");
}

// The numbers of a .vtu's ascii data array `name`.
std::vector<double> vtu_array(const std::string &text, const std::string &name) {
  // The data starts after the first ">\n" that follows the name, that is, after the rest of the
  // opening tag, and runs up to the closing tag.
  const std::size_t start = text.find(">\n", text.find("Name=\"" + name + "\"")) + 2;
  std::istringstream in(text.substr(start, text.find("</DataArray>", start) - start));
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

TEST(ElasticityProgram, OutputHoldsEveryTypesFinestLevelSideBySide) {
  const std::string out = scratch("two-types.vtu");
  std::remove(out.c_str());
  const auto run = run_elasticity("--refine 2 --type ebhe8 --type ebpy13 --output " + out);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string text = contents(out);
  // Level 2 only: 64 hexahedra (VTK type 12), then 384 13-node pyramids
  // (27), in the order of the results.
  const std::vector<double> types = vtu_array(text, "types");
  // 64 + 384 = 448. This must stop the test on a mismatch, since the counts below step 64 entries
  // into the vector.
  ASSERT_EQ(types.size(), 448u);
  EXPECT_EQ(std::count(types.begin(), types.begin() + 64, 12.0), 64);
  EXPECT_EQ(std::count(types.begin() + 64, types.end(), 27.0), 384);
  // The hexahedra's sector in place (x from 0 to 2), the pyramids' a
  // quarter of its width beyond (x from 2.5 to 4.5).
  const std::size_t points = text.find("<Points>");
  const std::size_t start = text.find(">\n", text.find("<DataArray", points)) + 2;
  std::istringstream xyz(text.substr(start, text.find("</DataArray>", start) - start));
  std::size_t in_place = 0, beyond = 0, between = 0;
  for (double x, y, z; xyz >> x >> y >> z;)
    (x <= 2.0 + 1e-12 ? in_place : x >= 2.5 - 1e-12 && x <= 4.5 + 1e-12 ? beyond : between) += 1;
  // Points in the gap from 2 to 2.5, and also those past 4.5, were counted in between, which must
  // stay empty. The sum of the other two is then the point count, and each displacement array
  // holds three numbers per point.
  EXPECT_GT(in_place, 0u);
  EXPECT_GT(beyond, 0u);
  EXPECT_EQ(between, 0u);
  for (const char *field : {"displacement_open", "displacement_closed"})
    EXPECT_EQ(vtu_array(text, field).size(), 3 * (in_place + beyond)) << field;
  for (const char *field : {"stress_open", "stress_closed"})
    EXPECT_EQ(vtu_array(text, field).size(), 6 * 448u) << field;
}

TEST(ElasticityProgram, OutputFormatsAreThoseTheHelpLists) {
  // The help text is fetched once and held against what the program really does: a format must be
  // listed exactly when it can be written.
  const std::string help = run_elasticity("--help", true).output;
  const struct {
    const char *extension;
    bool written;
  } formats[] = {
      {".vtu", true},
#if ZUNVEK_HAVE_GMSH
      {".msh", true}, {".pos", true},
#else
      {".msh", false}, {".pos", false},
#endif
      {".vtk", false}, {".xdmf", false}, {".txt", false},
  };
  for (const auto &f : formats) {
    const std::string out = scratch(std::string("format") + f.extension);
    std::remove(out.c_str());
    const auto run = run_elasticity("--refine 1 --type ebte4 --output " + out);
    // An extension that cannot be written is refused like other bad input, with status 2 and no
    // file.
    EXPECT_EQ(run.status, f.written ? 0 : 2) << f.extension << "\n" << run.output;
    EXPECT_EQ(exists(out), f.written) << f.extension;
    // listed as "FILE ends in .vtu (ParaView), ..."
    const std::string listed = std::string(f.extension) + " (";
    EXPECT_EQ(help.find(listed) != std::string::npos, f.written) << f.extension << "\n" << help;
  }
}

#if ZUNVEK_HAVE_GMSH
std::size_t count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  // Each step moves past the whole match, so overlapping matches count once. An empty search text
  // would never advance, so callers must pass a non-empty one.
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(ElasticityProgram, OutputForGmshHoldsEveryCaseAndFourViewsNamedAsInVtu) {
  const std::string out = scratch("fields.msh");
  std::remove(out.c_str());
  const auto run = run_elasticity("--refine 1 --type ebwe15 --type ebte4 --output " + out);
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string s = contents(out);
  EXPECT_NE(s.find("$Elements"), std::string::npos);
  // The leading "$" keeps the closing "$EndNodeData" from being counted too.
  EXPECT_EQ(count(s, "$NodeData\n"), 2u);     // displacements, open and closed ends
  EXPECT_EQ(count(s, "$ElementData\n"), 2u);  // stresses
  // The names of the .vtu, without the blanks Gmsh would not draw.
  for (const char *view : {"displacement_open", "displacement_closed", "stress_open", "stress_closed"})
    EXPECT_EQ(count(s, std::string("\n\"") + view + "\"\n"), 1u) << view;
  // One physical volume per case, named after it.
  EXPECT_NE(s.find("3 1 \"ebte4 embedded level 1\""), std::string::npos) << s.substr(0, 400);
  // The command line names ebwe15 first, yet ebte4 has tag 1: the volumes are not numbered in the
  // order of the options.
  EXPECT_NE(s.find("3 2 \"ebwe15 embedded level 1\""), std::string::npos) << s.substr(0, 400);
}
#endif

TEST(ElasticityProgram, JsonGoesAloneToStandardOutput) {
  const auto run = run_elasticity("--refine 2 --type ebte10 --json", true);
  ASSERT_EQ(run.status, 0);
  // front() needs a non-empty string, so an empty output has to end the test here.
  ASSERT_FALSE(run.output.empty());
  // A brace as the very first character means nothing was printed ahead of the JSON. The long nu
  // expected below is the default 0.3 with 17 significant digits, enough to read back the same
  // double.
  EXPECT_EQ(run.output.front(), '{');
  for (const char *key : {"\"material\": {\"E\": 1000, \"nu\": 0.29999999999999999}", "\"pressure\": 1",
                          "\"inner_radius\": 1", "\"outer_radius\": 2", "\"load\": \"open\"",
                          "\"load\": \"closed\"", "\"type\": \"ebte10\"", "\"u_inner\": {\"computed\": "})
    EXPECT_NE(run.output.find(key), std::string::npos) << key;
}

}  // namespace
