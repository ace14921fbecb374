// The machine code of the two libraries as built: no fused multiply-add
// anywhere (results follow the stated roundings on every path), AVX
// instructions only in the AVX2 and AVX-512 paths and the AVX-512
// registers only in the latter (everything else runs on any x86-64, the
// AVX2 path on any CPU with AVX2), and calls between the library's own
// routines bound inside it while calls into the kernel go through the
// dynamic linker.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "zunvek_elem.h"

namespace {

std::vector<std::string> run_lines(const std::string &command) {
  std::vector<std::string> lines;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

// Per function of a library: the mnemonics of its instructions, and
// whether any of them names a 512-bit or a mask register.
struct Function {
  std::string name;
  std::vector<std::string> mnemonics;
  bool avx512_registers = false;
};

bool names_avx512_register(const std::string &line) {
  if (line.find("%zmm") != std::string::npos) return true;
  for (auto at = line.find("%k"); at != std::string::npos; at = line.find("%k", at + 2))
    if (at + 2 < line.size() && line[at + 2] >= '0' && line[at + 2] <= '7') return true;
  return false;
}

std::vector<Function> disassembly(const std::string &file) {
  std::vector<Function> functions;
  for (const std::string &line :
       run_lines("objdump -d -C --no-show-raw-insn '" + file + "'")) {
    // "0000000000001240 <name>:" opens a function.
    const auto open = line.find(" <");
    if (open != std::string::npos && !line.empty() && line.back() == ':' &&
        line.find('\t') == std::string::npos) {
      functions.push_back({line.substr(open + 2, line.size() - open - 4), {}});
      continue;
    }
    // "    1240:\tmnemonic operands"
    const auto tab = line.find('\t');
    if (functions.empty() || tab == std::string::npos) continue;
    const auto end = line.find_first_of(" \t", tab + 1);
    functions.back().mnemonics.push_back(line.substr(tab + 1, end - tab - 1));
    if (names_avx512_register(line)) functions.back().avx512_registers = true;
  }
  return functions;
}

const char *const kLibraries[] = {ZUNVEK_ELEM_LIBRARY_FILE, ZUNVEK_KERNEL_LIBRARY_FILE};

TEST(LibraryCode, NoFusedMultiplyAdd) {
  for (const char *file : kLibraries) {
    const auto functions = disassembly(file);
    ASSERT_FALSE(functions.empty()) << "objdump gave nothing for " << file;
    for (const Function &f : functions)
      for (const std::string &m : f.mnemonics)
        EXPECT_EQ(m.find("fma"), std::string::npos) << m << " in " << f.name;
  }
}

TEST(LibraryCode, AvxOnlyInTheVectorPaths) {
  int avx2_functions = 0, avx512_functions = 0;
  for (const char *file : kLibraries) {
    for (const Function &f : disassembly(file)) {
      const bool avx2_path = f.name.find("zunvek::avx2::") != std::string::npos;
      const bool avx512_path = f.name.find("zunvek::avx512::") != std::string::npos;
      bool vex = false;
      for (const std::string &m : f.mnemonics) vex = vex || (!m.empty() && m[0] == 'v');
      if (avx2_path && vex) ++avx2_functions;
      if (avx512_path && f.avx512_registers) ++avx512_functions;
      EXPECT_TRUE(avx2_path || avx512_path || !vex) << f.name << " needs AVX but runs on any CPU";
      EXPECT_TRUE(avx512_path || !f.avx512_registers)
          << f.name << " needs AVX-512 but runs without it";
    }
  }
  EXPECT_GT(avx2_functions, 0) << "no AVX2 path was built";
  EXPECT_GT(avx512_functions, 0) << "no AVX-512 path was built";
}

TEST(LibraryCode, OwnCallsBindLocallyKernelCallsThroughTheLinker) {
  // Symbols the element library asks the dynamic linker for.
  std::set<std::string> imported;
  for (const std::string &line : run_lines(std::string("readelf -rW '") + ZUNVEK_ELEM_LIBRARY_FILE + "'")) {
    if (line.find("JUMP_SLO") == std::string::npos && line.find("GLOB_DAT") == std::string::npos)
      continue;
    std::vector<std::string> fields;
    std::string field;
    for (char ch : line + " ") {
      if (ch == ' ') {
        if (!field.empty()) fields.push_back(field);
        field.clear();
      } else {
        field += ch;
      }
    }
    if (fields.size() >= 5) imported.insert(fields[4].substr(0, fields[4].find('@')));
  }
  ASSERT_FALSE(imported.empty());
  for (const char *kernel : {"ehrprog", "e_dzero", "e_daxpy", "e_dcopy", "eaxinv"})
    EXPECT_TRUE(imported.count(kernel)) << kernel << " is not reached through the linker";
  for (const std::string &name : imported)
    EXPECT_FALSE(name.rfind("eb", 0) == 0 || name.rfind("QUORVEX", 0) == 0)
        << "the library's own " << name << " is bound through the linker";
}

}  // namespace
