// The mesh-properties program as a user meets it: the default run, its
// options, and its answers to bad input and to degenerate elements.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "element_types.hpp"
#include "host_mesh_program.hpp"

namespace {

using mesh_host_testing::data_file;
using mesh_host_testing::run_program;
using mesh_host_testing::table_row;

// The type's name leads its row, and the last two fields are the count of determinants at or below
// zero and the count of flagged elements. Both are read from the end of the row, so columns added
// before them leave the test alone.
TEST(MeshPropertiesProgram, DefaultRunTabulatesEveryTypeAndItsChecksHold) {
  const auto run = run_program("");
  ASSERT_EQ(run.status, 0) << run.output;
  for (const auto &type : host_common::element_types()) {
    const auto row = table_row(run.output, type.name);
    // Must stop the test here: on an empty row the unsigned size() - 2 below would wrap round and
    // index far outside the vector.
    ASSERT_FALSE(row.empty()) << type.name;
    EXPECT_EQ(row[row.size() - 2], "0") << type.name << ": det<=0";
    EXPECT_EQ(row[row.size() - 1], "0") << type.name << ": flagged";
  }
  EXPECT_NE(run.output.find("Averaging constraint (ebcstd)"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.output, m, std::regex("Checks: (\\d+) of (\\d+) hold")));
  EXPECT_EQ(m[1], m[2]);
  // Equal counts alone would also pass at "0 of 0"; this asks for at least 40 checks.
  EXPECT_GT(std::stoi(m[2]), 13 * 3);
}

TEST(MeshPropertiesProgram, RefineShowsTheObservedOrderOfEveryType) {
  const auto run = run_program("--refine 3");
  ASSERT_EQ(run.status, 0) << run.output;
  // table_row returns the first row that starts with the type's name, so the text is cut at the
  // convergence table to keep rows of an earlier table from matching.
  const std::string convergence = run.output.substr(run.output.find("Convergence"));
  for (const auto &type : host_common::element_types()) {
    const auto row = table_row(convergence, type.name);
    ASSERT_EQ(row.size(), 5u) << type.name;  // type, three errors, order
    const double order = std::stod(row[4]);
    // Linear types lose error as h^2, so halving h divides it by 4, order 2. The others fall as
    // h^4; the one-sided bound 3.5 still asks for a factor above 2^3.5, about 11.3.
    if (type.order == 1) {
      EXPECT_NEAR(order, 2.0, 0.2) << type.name;
    } else {
      EXPECT_GT(order, 3.5) << type.name;
    }
  }
}

TEST(MeshPropertiesProgram, JsonGoesAloneToStandardOutput) {
  // With only_stdout set, stderr is left out, so the first and last characters checked below
  // belong to the JSON alone.
  const auto run = run_program("--json", true);
  ASSERT_EQ(run.status, 0);
  ASSERT_FALSE(run.output.empty());
  EXPECT_EQ(run.output.front(), '{');
  EXPECT_EQ(run.output[run.output.find_last_not_of('\n')], '}');
  EXPECT_NE(run.output.find("\"name\": \"sector-ebhe20\""), std::string::npos);
  EXPECT_NE(run.output.find("\"rigid_motion_residual\""), std::string::npos);
  EXPECT_EQ(run.output.find("\"ok\": false"), std::string::npos);
}

TEST(MeshPropertiesProgram, BadOptionsGetAClearMessageAndStatus2) {
  // The values 0 and 6 sit just outside the accepted range, and 2x shows that a number with
  // trailing text is refused too.
  const struct {
    const char *args, *message;
  } cases[] = {
      {"--frobnicate", "unknown option '--frobnicate' (see --help)"},
      {"--refine", "option --refine needs a value"},
      {"--refine 0", "--refine takes a whole number from 1 to 5, not '0'"},
      {"--refine 6", "--refine takes a whole number from 1 to 5, not '6'"},
      {"--refine 2x", "--refine takes a whole number from 1 to 5, not '2x'"},
      {"--quality", "option --quality needs a value"},
  };
  for (const auto &c : cases) {
    const auto run = run_program(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    // Compares the whole of stdout and stderr, so a table or usage text printed beside the message
    // would fail.
    EXPECT_EQ(run.output, std::string("zunvek-mesh-properties: ") + c.message + "\n") << c.args;
  }
  const auto help = run_program("--help");
  EXPECT_EQ(help.status, 0);
  // rfind from position 0 can match only at the start, which makes it a test for a prefix.
  EXPECT_EQ(help.output.rfind("usage: zunvek-mesh-properties", 0), 0u);
}

#if ZUNVEK_HAVE_GMSH

TEST(MeshPropertiesProgram, BadFilesGetAClearMessageAndStatus2) {
  // Strings rather than pointers, because the paths are built at run time and must outlive the
  // initializer.
  const struct {
    std::string file, message;
  } cases[] = {
      {data_file("no_such_file.msh"), "cannot open mesh file '" + data_file("no_such_file.msh") + "'"},
      {data_file("not_a_mesh.msh"),
       "'" + data_file("not_a_mesh.msh") + "' is not a Gmsh mesh file (it does not begin with $MeshFormat)"},
      {data_file("malformed.msh"), "malformed mesh file '" + data_file("malformed.msh") + "': "},
      {data_file("lines_only.msh"),
       "'" + data_file("lines_only.msh") + "' holds no solid or surface elements the library has"},
  };
  for (const auto &c : cases) {
    // The arguments go through a shell; the quotes keep a path with spaces in one piece.
    const auto run = run_program("'" + c.file + "'");
    EXPECT_EQ(run.status, 2) << c.file << "\n" << run.output;
    // Only the beginning is compared, since the message for the malformed file goes on with
    // details after the colon.
    EXPECT_EQ(run.output.rfind("zunvek-mesh-properties: " + c.message, 0), 0u) << run.output;
  }
  const auto unwritable = run_program("--quality /nonexistent-directory/q.msh", false);
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.output.find("zunvek-mesh-properties: cannot write "
                                   "'/nonexistent-directory/q.msh'"),
            std::string::npos)
      << unwritable.output;
}

TEST(MeshPropertiesProgram, ZeroAndNegativeDeterminantsAreReportedNotFatal) {
  // One sound tetrahedron, one flat (det 0), one inverted (det -1), a point
  // and a 10-node triangle, which the library does not have.
  const auto run = run_program("'" + data_file("degenerate_tetrahedra.msh") + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto row = table_row(run.output, "ebte4");
  ASSERT_FALSE(row.empty()) << run.output;
  EXPECT_EQ(row[1], "3");                     // elements
  EXPECT_EQ(std::stod(row[row.size() - 4]), -1.0);  // det min
  EXPECT_EQ(std::stod(row[row.size() - 3]), 1.0);   // det max
  // The flat element (0) and the inverted one (-1) count, the sound one (1) does not.
  EXPECT_EQ(row[row.size() - 2], "2");        // det <= 0
  EXPECT_NE(run.output.find("not measured: 1 x Point (Gmsh type 15) (no volume or area to measure)"),
            std::string::npos);
  EXPECT_NE(run.output.find("not measured: 1 x Triangle 10 (Gmsh type 21) (no library routine for it)"),
            std::string::npos)
      << run.output;
}

#else

TEST(MeshPropertiesProgram, FilesNeedTheBuildWithGmsh) {
  // some.msh need not exist: the answer is about the build, not about opening the file. Exact
  // equality also means that --quality prints no results before it is refused.
  for (const char *args : {"some.msh", "--generate", "--quality q.msh"}) {
    const auto run = run_program(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_EQ(run.output,
              "zunvek-mesh-properties: mesh files, --generate and --quality need Gmsh, and this "
              "build has none\n")
        << args;
  }
}

#endif

}  // namespace
