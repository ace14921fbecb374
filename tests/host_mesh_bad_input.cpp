// The mesh-properties program against input that must not crash it, hang
// it or make it lie, and against outputs it must not write half or over an
// input: each answer is exit status 2 and one line naming the file and the
// problem.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "contained_call.hpp"

namespace {

// What the host reads through a third-party reader runs where a crash of
// that reader ends a child process, not the host.
TEST(ContainedCall, AFaultEndsTheChildOnlyAndAWholeResultComesBack) {
  using host_common::run_contained;
  const auto killed = run_contained([] {
    std::raise(SIGKILL);
    return std::string("never");
  });
  EXPECT_FALSE(killed.completed);
  EXPECT_EQ(killed.fault, "crashed (Killed)");
  EXPECT_TRUE(killed.output.empty());

  // More than a pipe holds: read while the child writes, then waited for.
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  const auto whole = run_contained([&] { return big; });
  EXPECT_TRUE(whole.completed) << whole.fault;
  EXPECT_EQ(whole.output, big);
}

}  // namespace

#if ZUNVEK_HAVE_GMSH

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_mesh_program.hpp"

namespace {

using mesh_host_testing::run_program;

// One sound tetrahedron in each format the host reads; each bad file below
// differs from one of them in the one place named.
const std::string kTetrahedron41 =
    "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n"
    "$Nodes\n1 4 1 4\n3 1 0 4\n1\n2\n3\n4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n$EndNodes\n"
    "$Elements\n1 1 1 1\n3 1 4 1\n1 1 2 3 4\n$EndElements\n";
const std::string kTetrahedron22 =
    "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n"
    "$Nodes\n4\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n$EndNodes\n"
    "$Elements\n1\n1 4 2 0 1 1 2 3 4\n$EndElements\n";

// Binary files as Gmsh writes them (int, size_t and double in this
// machine's byte order), with the offset of the one field a case plants.
template <typename T>
std::string bytes_of(T v) {
  return std::string(reinterpret_cast<const char *>(&v), sizeof v);
}
struct Binary {
  std::string bytes;
  std::size_t at = 0;  // offset of the planted field
};

Binary binary41(std::uint64_t node1 = 1, std::uint64_t block_elements = 1, std::int32_t one = 1) {
  Binary b;
  auto z = [&](std::uint64_t v) { b.bytes += bytes_of(v); };
  auto i = [&](std::int32_t v) { b.bytes += bytes_of(v); };
  b.bytes = "$MeshFormat\n4.1 1 8\n";
  if (one != 1) b.at = b.bytes.size();
  i(one);
  b.bytes += "\n$EndMeshFormat\n$Nodes\n";
  z(1), z(4), z(1), z(4), i(3), i(1), i(0), z(4);
  if (node1 != 1) b.at = b.bytes.size();
  z(node1), z(2), z(3), z(4);
  for (double x : {0., 0., 0., 1., 0., 0., 0., 1., 0., 0., 0., 1.}) b.bytes += bytes_of(x);
  b.bytes += "\n$EndNodes\n$Elements\n";
  z(1), z(1), z(1), z(1), i(3), i(1), i(4);
  if (block_elements != 1) b.at = b.bytes.size();
  z(block_elements), z(1), z(node1), z(2), z(3), z(4);
  b.bytes += "\n$EndElements\n";
  return b;
}

Binary binary22(std::int32_t node1 = 1) {
  Binary b;
  auto i = [&](std::int32_t v) { b.bytes += bytes_of(v); };
  b.bytes = "$MeshFormat\n2.2 1 8\n";
  i(1);
  b.bytes += "\n$EndMeshFormat\n$Nodes\n4\n";
  const double x[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int n = 0; n < 4; ++n) {
    if (n == 0 && node1 != 1) b.at = b.bytes.size();
    i(n == 0 ? node1 : n + 1);
    for (double c : x[n]) b.bytes += bytes_of(c);
  }
  b.bytes += "\n$EndNodes\n$Elements\n1\n";
  i(4), i(1), i(2), i(1), i(0), i(1), i(node1), i(2), i(3), i(4);
  b.bytes += "\n$EndElements\n";
  return b;
}

// `base` with its one occurrence of `from` replaced.
std::string with(const std::string &base, const std::string &from, const std::string &to) {
  const std::size_t at = base.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(base.find(from, at + 1), std::string::npos) << from << " is not unique";
  return at == std::string::npos ? base : base.substr(0, at) + to + base.substr(at + from.size());
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> entries(const std::string &directory) {
  std::vector<std::string> names;
  if (DIR *d = opendir(directory.c_str())) {
    while (const dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "host_mesh_bad_input.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string &name : entries(dir_)) std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// The program within a time limit (a read that waits fails), its output
// cut to the first line (a sanitizer build may add its own after it).
mesh_host_testing::ProgramRun run_on(const std::string &args,
                                     const std::string &before = "timeout 60 ") {
  auto run = run_program(args, false, before);
  run.output = run.output.substr(0, run.output.find('\n') + 1);
  return run;
}

TEST_F(BadInput, EveryBadFileIsExitStatus2AndOneLineNamingTheFileAndTheProblem) {
  // Tags need not be dense: the largest allowed is fine.
  const std::string sparse = with(with(kTetrahedron22, "\n4 0 0 1\n", "\n2147483647 0 0 1\n"),
                                  " 3 4\n$End", " 3 2147483647\n$End");
  for (const std::string &good :
       {kTetrahedron41, kTetrahedron22, sparse, binary41().bytes, binary22().bytes}) {
    write_file(path("good.msh"), good);
    const auto run = run_on("'" + path("good.msh") + "'");
    ASSERT_EQ(run.status, 0) << good << run.output;
  }

  const std::string t41 = kTetrahedron41, t22 = kTetrahedron22;
  // A binary $Entities of one volume, tag 2, before the nodes of volume 1.
  std::string volume2 = "$Entities\n";
  for (const std::uint64_t count : {0, 0, 0, 1}) volume2 += bytes_of(count);
  volume2 += bytes_of(std::int32_t{2});
  for (int k = 0; k < 6; ++k) volume2 += bytes_of(0.0);
  volume2 += bytes_of(std::uint64_t{0}) + bytes_of(std::uint64_t{0}) + "\n$EndEntities\n$Nodes\n";
  const std::string unknown_volume = with(binary41().bytes, "$Nodes\n", volume2);
  // The nodes' entity tag follows four size_t and the entity dimension.
  const std::size_t unknown_volume_at = unknown_volume.find("\n$Nodes\n") + 8 + 4 * 8 + 4;
  const std::string endless(1 << 20, 'x');
  const struct {
    const char *name;
    std::string text;     // the file's content
    std::string problem;  // what follows "malformed mesh file '<path>': "
  } malformed[] = {
      // The header is read within a bounded prefix, lines within a bound.
      {"endless_header.msh", "$MeshFormat" + endless, "line 1: a line longer than 250 characters"},
      {"version_4_0.msh", with(t41, "4.1 0 8", "4.0 0 8"),
       "line 2: format version '4.0' is not read by this host (4.1 and 2.2 are)"},
      // Tags beyond 1..INT_MAX: Gmsh 4.8 crashes on some, misreads others.
      {"node_tag_0.msh", with(t41, "1 4 1 4\n3 1 0 4\n1\n", "1 4 0 4\n3 1 0 4\n0\n"),
       "line 7: node tag 0 is outside 1..2147483647"},
      {"node_tag_2_31.msh",
       with(t41, "1 4 1 4\n3 1 0 4\n1\n", "1 4 2 2147483648\n3 1 0 4\n2147483648\n"),
       "line 5: the largest node tag 2147483648 is outside 0..2147483647"},
      {"node_tag_negative.msh", with(t22, "\n1 0 0 0\n", "\n-1 0 0 0\n"),
       "line 6: node tag -1 is outside 1..2147483647"},
      {"node_tag_2_32.msh", with(t22, "\n1 0 0 0\n", "\n4294967296 0 0 0\n"),
       "line 6: node tag 4294967296 is outside 1..2147483647"},
      {"element_tag_0.msh", with(t41, "\n1 1 2 3 4\n", "\n0 1 2 3 4\n"),
       "line 19: element tag 0 is outside 1..2147483647"},
      {"element_tag_2_31.msh", with(t22, "1 4 2 0 1", "2147483648 4 2 0 1"),
       "line 13: element tag 2147483648 is outside 1..2147483647"},
      // Counts against what the file's size can hold and what it holds.
      {"node_count_huge.msh", with(t22, "$Nodes\n4\n", "$Nodes\n1000000000000\n"),
       "line 5: the number of nodes 1000000000000 is more than the 86 bytes left in the file can "
       "hold"},
      {"element_count_huge.msh", with(t41, "1 1 1 1\n3 1 4 1\n", "1 1 1 1\n3 1 4 100000\n"),
       "line 18: the number of elements in a block 100000 is more than the 24 bytes left in the "
       "file can hold"},
      {"node_count_wrong.msh", with(t41, "1 4 1 4\n", "1 5 1 5\n"),
       "line 14: the section declares 5 nodes but holds 4"},
      {"largest_tag_wrong.msh", with(t41, "1 4 1 4\n", "1 4 1 3\n"),
       "line 14: the section declares nodes tags 1..3 but holds 1..4"},
      {"truncated.msh", t22.substr(0, t22.find(" 4\n$EndElements")),
       "line 13: the file ends early (expected node tag)"},
      {"unterminated.msh", t22.substr(0, t22.find("$EndElements")),
       "line 13: expected $EndElements, found the end of the file"},
      {"node_twice.msh", with(t22, "\n2 1 0 0\n", "\n1 1 0 0\n"), "line 9: node 1 defined twice"},
      {"element_twice.msh",
       with(t22, "1\n1 4 2 0 1 1 2 3 4\n", "2\n1 4 2 0 1 1 2 3 4\n1 4 2 0 1 1 2 3 4\n"),
       "line 14: element 1 defined twice"},
      // References to what does not exist, types Gmsh has no element for.
      {"missing_node.msh", with(t22, "1 2 3 4\n$EndElements", "1 2 3 5\n$EndElements"),
       "line 13: an element refers to node 5, which is not defined"},
      {"missing_sparse_node.msh", with(sparse, "1 2 3 2147483647", "1 2 3 2147483646"),
       "line 13: an element refers to node 2147483646, which is not defined"},
      {"one_node_prism.msh", with(t41, "3 1 4 1\n1 1 2 3 4\n", "3 1 89 1\n1 1\n"),
       "line 18: element type 89 is not one Gmsh reads"},
      {"polygon.msh", with(t22, "1 4 2 0 1", "1 34 2 0 1"),
       "line 13: element type 34 is not one Gmsh reads"},
      {"wrong_dimension.msh", with(t41, "3 1 4 1\n", "2 1 4 1\n"),
       "line 18: elements of dimension 3 in an entity of dimension 2"},
      {"unknown_entity.msh",
       with(t41, "$Nodes", "$Entities\n0 0 0 1\n2 0 0 0 1 1 1 0 0\n$EndEntities\n$Nodes"),
       "line 10: entity 1 of dimension 3 is not in $Entities"},
      {"element_data_unknown_element.msh",
       t41 + "$ElementData\n0\n0\n3\n0\n1\n1\n7 0.5\n$EndElementData\n",
       "line 28: data for element 7, which is not defined"},
      {"time_step_huge.msh", t41 + "$NodeData\n0\n0\n3\n2000000000\n1\n1\n1 0.5\n$EndNodeData\n",
       "line 25: the time step 2000000000 is outside 0..100000"},
      {"periodic.msh", t41 + "$Periodic\n0\n$EndPeriodic\n",
       "line 21: section $Periodic is not read by this host"},
      {"prefix_of_nodes.msh", with(t22, "$Nodes\n", "$Comments\n$Nodes\n"),
       "line 5: expected $EndComments, found '$Nodes'"},
      {"garbage_between.msh", with(t22, "$EndNodes\n", "$EndNodes\n12 13\n"),
       "line 11: expected a section marker such as $Nodes, found '12 13'"},
      {"not_numbers.msh", with(t41, "1 4 1 4\n", "these are not numbers\n"),
       "line 5: the number of node blocks 'these' is not a whole number in range"},
      // Binary files: positions in bytes.
      {"binary_node_tag_2_31.msh", binary41(std::uint64_t{1} << 31).bytes,
       "byte " + std::to_string(binary41(std::uint64_t{1} << 31).at) +
           ": node tag 2147483648 is outside 1..2147483647"},
      {"binary_node_tag_0.msh", binary22(0).bytes,
       "byte " + std::to_string(binary22(0).at) + ": node tag 0 is outside 1..2147483647"},
      {"binary_count_huge.msh", binary41(1, 1000000000000).bytes,
       "byte " + std::to_string(binary41(1, 1000000000000).at) +
           ": the number of elements in a block 1000000000000 is more than the " +
           std::to_string(binary41().bytes.size() - binary41(1, 1000000000000).at - 8) +
           " bytes left in the file can hold"},
      {"binary_unknown_entity.msh", unknown_volume,
       "byte " + std::to_string(unknown_volume_at) +
           ": entity 1 of dimension 3 is not in $Entities"},
      {"binary_byte_order.msh", binary41(1, 1, 0x01000000).bytes,
       "byte 20: the file was written with the other byte order, which this host does not read"},
      {"binary_data.msh", binary41().bytes + "$ElementData\n0\n0\n3\n0\n1\n1\n",
       "byte " + std::to_string(binary41().bytes.size()) +
           ": section $ElementData of a binary file is not read by this host"},
      // Non-finite coordinates are bad input, with the node named.
      {"nan.msh", with(t22, "3 0 1 0", "3 0 nan 0"),
       "node 3 has a non-finite coordinate (y = nan)"},
      {"infinite.msh", with(t41, "\n0 0 1\n", "\n0 0 -inf\n"),
       "node 4 has a non-finite coordinate (z = -inf)"},
      {"overflow.msh", with(t22, "2 1 0 0", "2 1e999 0 0"),
       "node 2 has a non-finite coordinate (x = inf)"},
  };
  for (const auto &c : malformed) {
    write_file(path(c.name), c.text);
    const auto run = run_on("'" + path(c.name) + "'");
    EXPECT_EQ(run.status, 2) << c.name << "\n" << run.output;
    EXPECT_EQ(run.output, "zunvek-mesh-properties: malformed mesh file '" + path(c.name) +
                              "': " + c.problem + "\n")
        << c.name;
  }

  // Only regular files are read: nothing waits on a FIFO or reads a device.
  ASSERT_EQ(mkfifo(path("fifo.msh").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("directory.msh").c_str(), 0700), 0);
  write_file(path("endless.msh"), endless);
  const struct {
    std::string file, message;
  } refused[] = {
      {path("fifo.msh"), "'" + path("fifo.msh") + "' is not a regular file (a FIFO)"},
      {path("directory.msh"),
       "'" + path("directory.msh") + "' is not a regular file (a directory)"},
      {"/dev/zero", "'/dev/zero' is not a regular file (a character device)"},
      {path("endless.msh"), "'" + path("endless.msh") +
                                "' is not a Gmsh mesh file (it does not begin with $MeshFormat)"},
  };
  for (const auto &c : refused) {
    const auto run = run_on("'" + c.file + "'");
    EXPECT_EQ(run.status, 2) << c.file << "\n" << run.output;
    EXPECT_EQ(run.output, "zunvek-mesh-properties: " + c.message + "\n") << c.file;
  }
  rmdir(path("directory.msh").c_str());
}

TEST_F(BadInput, QualityIsWrittenWholeOrNotAtAllAndNeverOverAnInput) {
  const std::string mesh = path("mesh.msh");
  write_file(mesh, kTetrahedron41);
  ASSERT_EQ(link(mesh.c_str(), path("alias.msh").c_str()), 0);
  const struct {
    std::string target, reason;
  } refused[] = {
      {mesh, "it is an input file"},
      {dir_ + "/./alias.msh", "it is an input file"},  // another name of the same file
      {"/dev/null", "it is not a regular file (a character device)"},
      {dir_, "it is not a regular file (a directory)"},
      {path("no-such-directory/q.msh"), "No such file or directory"},
  };
  for (const auto &c : refused) {
    const auto run = run_on("'" + mesh + "' --quality '" + c.target + "'");
    EXPECT_EQ(run.status, 2) << c.target << "\n" << run.output;
    EXPECT_EQ(run.output,
              "zunvek-mesh-properties: cannot write '" + c.target + "': " + c.reason + "\n");
  }
  EXPECT_EQ(read_file(mesh), kTetrahedron41);

  // A write that fails part way (a file size limit, as a full disk would)
  // is exit status 2 with the reason, and leaves neither the target nor a
  // temporary file behind. The embedded meshes' views are some 50 kB.
  const std::string quality = path("q.msh");
  const auto limited = run_on("--quality '" + quality + "'", "trap '' XFSZ; ulimit -f 1; ");
  EXPECT_EQ(limited.status, 2) << limited.output;
  EXPECT_EQ(limited.output,
            "zunvek-mesh-properties: cannot write '" + quality + "': File too large\n");
  std::vector<std::string> left = entries(dir_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"alias.msh", "mesh.msh"}));

  // Results that cannot be written are not a success either.
  const auto full = run_on("--json 2>&3 >/dev/full; } 3>&1", "{ ");  // messages to the pipe
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.output, "zunvek-mesh-properties: cannot write the results to standard output\n");

  // Written whole, it replaces an older file and keeps its permissions.
  write_file(quality, "old");
  ASSERT_EQ(chmod(quality.c_str(), 0640), 0);
  const auto run = run_program("'" + mesh + "' --quality '" + quality + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string written = read_file(quality);
  EXPECT_EQ(written.rfind("$MeshFormat", 0), 0u);
  EXPECT_NE(written.find("$EndElementData\n", written.size() - 17), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(quality.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(dir_).size(), 3u);
  EXPECT_EQ(run_program("'" + quality + "'").status, 0);
}

}  // namespace

#endif
