// The element library keeps no state and runs nothing at load: read from
// the library file itself, it has no writable data of its own (its writable
// sections are exactly those the toolchain puts into an empty shared
// library), no thread-local storage, every table it holds is read-only (or
// made so once relocated), and its initialisation arrays hold only the
// toolchain's entries: no static constructor.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/elf_image.hpp"

namespace {

using zunvek::testing::ElfImage;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kInstrumented = true;  // sanitizers add data and constructors of their own
#else
constexpr bool kInstrumented = false;
#endif

const ElfImage &library() {
  static const ElfImage image(ZUNVEK_ELEM_LIBRARY_FILE);
  return image;
}
const ElfImage &baseline() {
  static const ElfImage image(ZUNVEK_BASELINE_LIBRARY_FILE);
  return image;
}

// Writable sections that stay writable after loading. The lazy-binding
// table .got.plt grows with every imported routine: it is the dynamic
// linker's, not data of the library.
std::set<std::string> writable_at_run_time(const ElfImage &image) {
  std::set<std::string> names;
  for (const ElfImage::Section &s : image.sections())
    if (s.allocated() && s.writable() && s.size > 0 && s.name != ".got.plt" &&
        !image.read_only_after_relocation(s.address, s.size))
      names.insert(s.name);
  return names;
}

std::uint64_t size_of(const ElfImage &image, const std::string &name) {
  const ElfImage::Section *s = image.section(name);
  return s == nullptr ? 0 : s->size;
}

// Objects of the symbol table that stay writable after loading.
std::set<std::string> writable_objects(const ElfImage &image) {
  std::set<std::string> names;
  for (const ElfImage::Symbol &sym : image.symbols()) {
    if (sym.type != STT_OBJECT || sym.section == SHN_UNDEF || sym.section >= SHN_LORESERVE)
      continue;
    const ElfImage::Section &s = image.sections()[sym.section];
    if (s.writable() && !image.read_only_after_relocation(sym.address, sym.size))
      names.insert(sym.name);
  }
  return names;
}

TEST(NoState, LibraryFilesAreReadable) {
  ASSERT_TRUE(library().valid());
  ASSERT_TRUE(baseline().valid());
}

TEST(NoState, NoThreadLocalStorage) {
  for (const ElfImage::Section &s : library().sections())
    EXPECT_EQ(s.flags & SHF_TLS, 0u) << s.name;
  for (const ElfImage::Segment &p : library().segments()) EXPECT_NE(p.type, PT_TLS);
}

TEST(NoState, EveryTableIsReadOnly) {
  // The library's own objects (tables of points, nodes, faces and edges,
  // the element topologies, the messages) by their mangled namespace.
  int tables = 0;
  for (const ElfImage::Symbol &sym : library().symbols()) {
    if (sym.type != STT_OBJECT || sym.name.find("6zunvek") == std::string::npos) continue;
    if (sym.section == SHN_UNDEF || sym.section >= SHN_LORESERVE) continue;
    ++tables;
    const ElfImage::Section &s = library().sections()[sym.section];
    EXPECT_TRUE(!s.writable() || library().read_only_after_relocation(sym.address, sym.size))
        << sym.name << " lies in " << s.name;
  }
  if (tables == 0) GTEST_SKIP() << "the library carries no symbol table";
  EXPECT_GT(tables, 50);
}

TEST(NoState, NoWritableDataOfItsOwn) {
  if (kInstrumented) GTEST_SKIP() << "sanitizer instrumentation adds writable data";
  const auto mine = writable_at_run_time(library());
  const auto toolchain = writable_at_run_time(baseline());
  EXPECT_EQ(mine, toolchain);
  for (const std::string &name : mine)
    EXPECT_EQ(size_of(library(), name), size_of(baseline(), name)) << name;
  const auto toolchain_objects = writable_objects(baseline());
  for (const std::string &name : writable_objects(library()))
    EXPECT_TRUE(toolchain_objects.count(name)) << "writable object " << name;
}

TEST(NoState, LoadingRunsNoCodeOfItsOwn) {
  if (kInstrumented) GTEST_SKIP() << "sanitizer instrumentation adds constructors";
  for (const char *name : {".preinit_array", ".init_array", ".ctors", ".fini_array", ".dtors"})
    EXPECT_EQ(size_of(library(), name), size_of(baseline(), name)) << name;
  EXPECT_EQ(size_of(library(), ".init"), size_of(baseline(), ".init"));
}

}  // namespace
