// The element library's dynamic symbol table: exactly the listed names under
// their plain names, every routine that is built is exported, and the kernel
// is a separate library reached through the dynamic linker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zunvek_elem.h"

namespace {

// Lines of a command's standard output.
std::vector<std::string> run_lines(const std::string &command) {
  std::vector<std::string> lines;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

// Symbols of `nm` output as (type letter, name).
std::set<std::pair<char, std::string>> symbols(const std::string &flags,
                                               const std::string &file) {
  std::set<std::pair<char, std::string>> out;
  for (const std::string &line : run_lines("nm " + flags + " '" + file + "'")) {
    std::istringstream fields(line);
    std::string a, b, c;
    fields >> a >> b;
    if (!(fields >> c)) {  // undefined symbols have no address
      out.insert({a[0], b});
    } else {
      out.insert({b[0], c});
    }
  }
  return out;
}

std::set<std::string> names_of(const std::set<std::pair<char, std::string>> &syms,
                               const std::string &types) {
  std::set<std::string> out;
  for (const auto &[type, name] : syms)
    if (types.find(type) != std::string::npos) out.insert(name);
  return out;
}

// The names in the linker's export list.
std::set<std::string> export_list() {
  std::ifstream map(ZUNVEK_EXPORT_LIST_FILE);
  std::stringstream text;
  text << map.rdbuf();
  std::set<std::string> names;
  const std::regex entry(R"(^\s*([A-Za-z_][A-Za-z0-9_]*);\s*$)");
  std::string line;
  while (std::getline(text, line)) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) names.insert(m[1]);
  }
  return names;
}

// The library's whole interface: 33 routines and the marker.
const std::set<std::string> kElemNames = {
    "ebba2",  "ebba3",  "ebtr3",  "ebtr6",  "ebqu4",  "ebqu8",  "ebqu9",
    "ebte4",  "ebte10", "ebpy5",  "ebpy13", "ebwe6",  "ebwe15", "ebhe8",
    "ebhe20", "ebuja0", "ebuinj", "ebujac", "ebudnx", "ebux",   "ebicno",
    "ebimno", "ebimrf", "ebimcl", "ebitno", "ebitrf", "ebitri", "ebib3r",
    "ebcstd", "ebkiwi", "ebkiki", "ebkfact", "ebkcop",
    "QUORVEX_VORN2_INTERNAL_ZUNVekElemShared"};

const std::set<std::string> kKernelNames = {
    "ehrprog", "e_dzero", "e_izero", "e_dcopy", "e_icopy",
    "e_daxpy", "eaxinv",  "eaxmmp",  "eaxeig"};

// The names of the Windows export list (.def): the lines after EXPORTS.
std::set<std::string> windows_export_list() {
  std::ifstream def(ZUNVEK_WINDOWS_EXPORT_LIST_FILE);
  std::set<std::string> names;
  std::string line;
  bool exports = false;
  while (std::getline(def, line)) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == ';') continue;
    if (word == "EXPORTS") {
      exports = true;
    } else if (exports) {
      names.insert(word);
    }
  }
  return names;
}

TEST(Exports, ListHoldsTheThirtyFourNames) {
  EXPECT_EQ(kElemNames.size(), 34u);
  EXPECT_EQ(export_list(), kElemNames);
  EXPECT_EQ(windows_export_list(), kElemNames);
}

TEST(Exports, DynamicSymbolsAreExactlyListedRoutines) {
  const auto listed = export_list();
  const auto dynamic = symbols("-D --defined-only", ZUNVEK_ELEM_LIBRARY_FILE);
  ASSERT_FALSE(dynamic.empty()) << "nm found no dynamic symbols";
  for (const auto &[type, name] : dynamic) {
    if (type == 'A') continue;  // version nodes
    EXPECT_TRUE(listed.count(name)) << "exported but not listed: " << name;
    // 'i': an indirect function, the routine chosen per CPU at binding.
    EXPECT_TRUE(type == 'T' || type == 'i') << name << " is not a text symbol";
  }
}

TEST(Exports, EveryBuiltRoutineIsExported) {
  // A listed routine that exists anywhere in the library's symbol table has
  // been built; it must then be in the dynamic table as well.
  const auto listed = export_list();
  const auto defined = names_of(symbols("--defined-only", ZUNVEK_ELEM_LIBRARY_FILE), "TtWwi");
  const auto exported = names_of(symbols("-D --defined-only", ZUNVEK_ELEM_LIBRARY_FILE), "Ti");
  for (const std::string &name : listed) {
    if (defined.count(name)) {
      EXPECT_TRUE(exported.count(name)) << "built but not exported: " << name;
    }
  }
  EXPECT_TRUE(exported.count("QUORVEX_VORN2_INTERNAL_ZUNVekElemShared"));
  EXPECT_TRUE(exported.count("ebba2"));
  EXPECT_TRUE(exported.count("ebba3"));
}

TEST(Exports, ExactlyTheThirtyFourOnceEveryRoutineIsBuilt) {
  // Until the last routine is built the two tests above check a subset;
  // from then on the dynamic table must be the whole list, nothing more.
  const auto defined = names_of(symbols("--defined-only", ZUNVEK_ELEM_LIBRARY_FILE), "TtWwi");
  std::string missing;
  for (const std::string &name : kElemNames)
    if (!defined.count(name)) missing += " " + name;
  if (!missing.empty()) GTEST_SKIP() << "not built yet:" << missing;
  EXPECT_EQ(names_of(symbols("-D --defined-only", ZUNVEK_ELEM_LIBRARY_FILE), "Ti"), kElemNames);
}

TEST(Exports, KernelIsImportedNotContained) {
  const auto dynamic = symbols("-D", ZUNVEK_ELEM_LIBRARY_FILE);
  const auto undefined = names_of(dynamic, "U");
  const auto defined = names_of(symbols("--defined-only", ZUNVEK_ELEM_LIBRARY_FILE), "TtWwi");
  for (const std::string &name : kKernelNames) {
    EXPECT_FALSE(defined.count(name)) << "kernel routine linked in: " << name;
  }
  EXPECT_TRUE(undefined.count("ehrprog"));

  bool needs_kernel = false;
  for (const std::string &line :
       run_lines(std::string("objdump -p '") + ZUNVEK_ELEM_LIBRARY_FILE + "'")) {
    if (line.find("NEEDED") != std::string::npos &&
        line.find("libZUNVEKMathKernel.so.1") != std::string::npos)
      needs_kernel = true;
  }
  EXPECT_TRUE(needs_kernel);
}

// The nine routines and the two aliases by which the element library
// recognises the stand-in's own vector routines.
TEST(Exports, KernelExportsItsNineRoutinesAndItsSignatureOnly) {
  const auto dynamic = names_of(symbols("-D --defined-only", ZUNVEK_KERNEL_LIBRARY_FILE), "TtWwiDdBbRrVv");
  std::set<std::string> expected = kKernelNames;
  expected.insert({"zunvek_standin_e_daxpy", "zunvek_standin_e_dzero"});
  EXPECT_EQ(dynamic, expected);
}

// The shared objects carry the header's version: the major one in the
// SONAME, the whole one in the file name.
TEST(Exports, SonameAndFileNameCarryTheVersion) {
  const std::string major = std::to_string(ZUNVEK_ELEM_VERSION_MAJOR);
  for (const auto &[file, soname] :
       {std::pair<std::string, std::string>{ZUNVEK_ELEM_LIBRARY_FILE, "libZUNVekElemShared.so." + major},
        {ZUNVEK_KERNEL_LIBRARY_FILE, "libZUNVEKMathKernel.so." + major}}) {
    std::string found;
    for (const auto &line : run_lines("objdump -p '" + file + "'")) {
      std::istringstream fields(line);
      std::string tag, value;
      if (fields >> tag >> value && tag == "SONAME") found = value;
    }
    EXPECT_EQ(found, soname) << file;
    const std::string suffix = std::string(".so.") + ZUNVEK_ELEM_VERSION_STRING;
    EXPECT_EQ(file.substr(file.size() - std::min(file.size(), suffix.size())), suffix);
  }
  EXPECT_EQ(std::to_string(ZUNVEK_ELEM_VERSION_MAJOR) + "." + std::to_string(ZUNVEK_ELEM_VERSION_MINOR) +
                "." + std::to_string(ZUNVEK_ELEM_VERSION_PATCH),
            ZUNVEK_ELEM_VERSION_STRING);
}

TEST(Exports, MarkerReturnsOne) {
  EXPECT_EQ(QUORVEX_VORN2_INTERNAL_ZUNVekElemShared(), 1);
}

}  // namespace
