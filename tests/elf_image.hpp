// A small reader of 64-bit ELF shared objects for the tests that look at
// what a library holds: its sections (with their flags and sizes), its
// program headers and the objects of its symbol table.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zunvek::testing {

// Loads a whole ELF file into memory and decodes it once, in the constructor, into sections,
// segments and symbols that the accessors then hand out by reference. The raw bytes stay in the
// object, and both headers and names are copied out of them by file offset. Check valid() first: a
// file that cannot be opened, is too short or is not 64-bit ELF leaves the lists empty.
class ElfImage {
 public:
  struct Section {
    std::string name;
    std::uint32_t type;
    std::uint64_t flags;
    std::uint64_t address;
    std::uint64_t size;

    bool allocated() const { return (flags & SHF_ALLOC) != 0; }
    bool writable() const { return (flags & SHF_WRITE) != 0; }
  };
  struct Symbol {
    std::string name;
    unsigned type;        // STT_*
    std::uint16_t section;  // index into sections(), or SHN_*
    std::uint64_t address;
    std::uint64_t size;
  };
  struct Segment {
    std::uint32_t type;
    std::uint64_t address;
    std::uint64_t size;  // in memory
  };

  explicit ElfImage(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The size test comes first, so the magic and class bytes exist before they are looked at.
    if (bytes_.size() < sizeof(Elf64_Ehdr) ||
        std::memcmp(bytes_.data(), ELFMAG, SELFMAG) != 0 ||
        bytes_[EI_CLASS] != ELFCLASS64)
      return;
    const auto header = read<Elf64_Ehdr>(0);
    // All headers are gathered before any name is resolved, because the section holding the names
    // can stand anywhere in the table.
    std::vector<Elf64_Shdr> raw;
    for (unsigned k = 0; k < header.e_shnum; ++k)
      raw.push_back(read<Elf64_Shdr>(header.e_shoff + k * sizeof(Elf64_Shdr)));
    for (const Elf64_Shdr &s : raw)
      sections_.push_back({string_at(raw[header.e_shstrndx].sh_offset + s.sh_name), s.sh_type,
                           s.sh_flags, s.sh_addr, s.sh_size});
    for (unsigned k = 0; k < header.e_phnum; ++k) {
      const auto p = read<Elf64_Phdr>(header.e_phoff + k * sizeof(Elf64_Phdr));
      segments_.push_back({p.p_type, p.p_vaddr, p.p_memsz});
    }
    // Only the full symbol table is read, not the dynamic one, so a stripped library yields no
    // symbols. The table's sh_link gives the section with its names.
    for (const Elf64_Shdr &s : raw) {
      if (s.sh_type != SHT_SYMTAB) continue;
      const Elf64_Shdr &names = raw[s.sh_link];
      // Takes whole entries only: with 24-byte entries, a 50-byte table gives two.
      for (std::uint64_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
           at += sizeof(Elf64_Sym)) {
        const auto sym = read<Elf64_Sym>(at);
        symbols_.push_back({string_at(names.sh_offset + sym.st_name), ELF64_ST_TYPE(sym.st_info),
                            sym.st_shndx, sym.st_value, sym.st_size});
      }
    }
    valid_ = true;
  }

  bool valid() const { return valid_; }
  const std::vector<Section> &sections() const { return sections_; }
  const std::vector<Segment> &segments() const { return segments_; }
  const std::vector<Symbol> &symbols() const { return symbols_; }

  // Returns the first match or null; the pointer is valid only while this object lives.
  const Section *section(const std::string &name) const {
    for (const Section &s : sections_)
      if (s.name == name) return &s;
    return nullptr;
  }

  // Whether [address, address + size) lies inside the segment that is made
  // read-only once relocated (PT_GNU_RELRO). A symbol of size 0 counts as
  // its first byte.
  bool read_only_after_relocation(std::uint64_t address, std::uint64_t size) const {
    if (size == 0) size = 1;
    // The end may touch the segment's end: in a segment 0x3000 to 0x4000, 8 bytes at 0x3ff8 pass
    // and 16 do not.
    for (const Segment &p : segments_)
      if (p.type == PT_GNU_RELRO && address >= p.address &&
          address + size <= p.address + p.size)
        return true;
    return false;
  }

 private:
  template <typename T>
  T read(std::uint64_t offset) const {
    // A read past the end of the file yields zeros. Copying avoids any alignment demand on the
    // offset.
    T value{};
    if (offset + sizeof(T) <= bytes_.size()) std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }
  std::string string_at(std::uint64_t offset) const {
    if (offset >= bytes_.size()) return {};
    const char *start = bytes_.data() + offset;
    // A name without a terminator is cut at the end of the file.
    return std::string(start, strnlen(start, bytes_.size() - offset));
  }

  std::vector<char> bytes_;
  std::vector<Section> sections_;
  std::vector<Segment> segments_;
  std::vector<Symbol> symbols_;
  bool valid_ = false;
};

}  // namespace zunvek::testing
