/*
 * Reads a Gmsh mesh file from its first marker to its end and throws InputError at the first
 * breach of the format or of the limits set here. Checker::run picks a routine by section name,
 * and the routines pull tokens, lines or raw values through one Scanner, which keeps the position
 * that messages quote. The format section sets version and encoding for the rest. Tags of
 * entities, nodes and elements are gathered and sealed section by section; later sections look
 * their references up in them, so the order of sections matters. Coordinates and data values are
 * checked and dropped.
 */
#include "msh_check.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input_error.hpp"

namespace host_common {
namespace {

// Holds for both encodings. Binary 4.1 stores node and element tags in 64 bits, and this bound is
// what lets TagSet keep them in 32.
constexpr std::int64_t kMaxTag = INT_MAX;
// Gmsh reads line-wise parts with fgets into 256 bytes: a longer line
// would be split, and its second piece read as a line of its own.
constexpr std::size_t kMaxLine = 250;
// Bounds token_, so a long run without whitespace fails at the 65th character and is not gathered
// whole. A double in full, such as -1.7976931348623157e+308, takes 24.
constexpr std::size_t kMaxToken = 64;
constexpr std::int64_t kMaxTimeStep = 100000;  // Gmsh allocates every step up to it
// Applied separately to the string, real and integer tag counts of a data section, which take a
// line per tag.
constexpr std::int64_t kMaxTagLines = 100;
// Tags of a 2.2 element line: Gmsh reads any number; this bounds a
// count that could not be a mesh's.
constexpr std::int64_t kMaxElementTags = 1000;     // string, real or integer tags of a data section

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Keeps messages short: text of 41 characters or more is cut to its first 40 and three dots.
std::string shown(const std::string &s) {
  return "'" + (s.size() > 40 ? s.substr(0, 40) + "..." : s) + "'";
}

// Also takes the carriage return of a file with CRLF line ends, so that its markers compare equal
// to the plain names.
std::string trimmed(std::string s) {
  while (!s.empty() && is_space(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// The file as a stream of whitespace-separated tokens and lines, read
// through a fixed buffer.
class Scanner {
 public:
  explicit Scanner(const InputFile &file) : file_(file) {}

  // Quotes the position of the last mark(), which is where the offending field or line began, not
  // where reading stopped.
  [[noreturn]] void fail(const std::string &problem) const {
    throw InputError(
        "malformed mesh file '" + file_.path() + "': " +
        (binary_ ? "byte " + std::to_string(byte_at_) : "line " + std::to_string(line_at_)) + ": " +
        problem);
  }

  // Positions in a binary file are given in bytes, lines meaning little.
  void set_binary() { binary_ = true; }

  // A value of the file's own byte order.
  template <typename T>
  T raw(const char *what) {
    mark();
    T v;
    // Lines and columns do not count in binary data; a marker after it
    // must follow a newline all the same.
    column_ = 1;
    // The quick path copies from the buffer, with memcpy because the value may lie at any
    // alignment. A value that straddles two buffers is gathered byte by byte: a double with 3
    // bytes left here takes 5 from the next one.
    if (len_ - pos_ >= sizeof v) {
      std::memcpy(&v, buffer_.data() + pos_, sizeof v);
      advance(sizeof v);
      return v;
    }
    unsigned char bytes[sizeof(T)];
    for (unsigned char &b : bytes) {
      const int c = get();
      if (c < 0) fail(std::string("the file ends early (expected ") + what + ")");
      b = static_cast<unsigned char>(c);
    }
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }

  bool more() { return peek() >= 0; }

  // Bytes between the position and the size taken when the file was opened. A file that has grown
  // since can be read past that size; the test then gives 0 where the subtraction would wrap.
  std::uint64_t remaining() const { return file_.size() > offset_ ? file_.size() - offset_ : 0; }

  // Whitespace, newlines included; false at the end of the file.
  bool skip_space() {
    for (;;) {
      // Refills as often as needed, so a run of blanks may be longer than the buffer. The column
      // kept here is what tells marker_line whether a marker stands at the start of its line.
      if (pos_ == len_ && !fill()) return false;
      while (pos_ < len_) {
        const char c = buffer_[pos_];
        if (!is_space(static_cast<unsigned char>(c))) return true;
        advance(1);
        if (c == '\n') {
          ++line_;
          column_ = 0;
        } else {
          ++column_;
        }
      }
    }
  }

  // The next token, "" at the end of the file; valid until the next call.
  const std::string &token() {
    token_.clear();
    const bool any = skip_space();
    mark();
    if (!any) return token_;
    for (;;) {
      const std::size_t start = pos_;
      std::size_t end = start;
      while (end < len_ && !is_space(static_cast<unsigned char>(buffer_[end]))) ++end;
      // Tested before the piece is appended, so token_ stays within the limit even when one piece
      // fills the whole buffer.
      if (token_.size() + (end - start) > kMaxToken)
        fail("a field longer than " + std::to_string(kMaxToken) + " characters");
      token_.append(buffer_.data() + start, end - start);
      advance(end - start);
      column_ += end - start;
      // A piece that reached the end of the buffer may go on in the next. If that one begins with
      // whitespace, the next round appends nothing and returns.
      if (end < len_ || !fill()) return token_;
    }
  }

  // The rest of the current line, its newline consumed, trailing
  // whitespace removed.
  std::string rest_of_line() {
    mark();
    std::string l;
    // Stops at the newline or at the end of the file, so a last line without a newline is
    // accepted. An empty result can therefore mean a blank line or the end; a caller that must
    // know asks more().
    for (int c = get(); c >= 0 && c != '\n'; c = get()) {
      if (c == 0) fail("a NUL byte");
      // Tested before the append: 250 characters pass and the 251st fails. Trailing blanks count
      // too, as they are removed afterwards.
      if (l.size() == kMaxLine)
        fail("a line longer than " + std::to_string(kMaxLine) + " characters");
      l.push_back(static_cast<char>(c));
    }
    return trimmed(l);
  }

  // A whole line that begins with "$", after blank lines; "" at the end.
  std::string marker_line() {
    if (!skip_space()) return {};
    mark();
    // skip_space has stopped at a character that is not blank, so the line holds at least one and
    // l[0] below exists. A column other than 0 means an indented marker or one that follows data
    // on the same line.
    if (column_ != 0) fail("a section marker must begin its line");
    const std::string l = rest_of_line();
    if (l[0] != '$') fail("expected a section marker such as $Nodes, found " + shown(l));
    return l;
  }

  void expect_end(const std::string &name) {
    // The end of the file comes back as an empty string, which differs from any end marker and
    // gets its own wording.
    const std::string l = marker_line();
    if (l != "$End" + name)
      fail("expected $End" + name + ", found " + (l.empty() ? "the end of the file" : shown(l)));
  }

  // A value alone on its line (Gmsh reads these parts line by line).
  std::string line_value(const char *what) {
    // Reads from the current position to the newline, so it must be called at the start of a line.
    // " 12 " gives "12", while "12 3" and a blank line are refused.
    const std::string l = rest_of_line();
    std::size_t start = 0;
    while (start < l.size() && is_space(static_cast<unsigned char>(l[start]))) ++start;
    const std::string v = l.substr(start);
    if (v.empty() || std::any_of(v.begin(), v.end(),
                                 [](char c) { return is_space(static_cast<unsigned char>(c)); }))
      fail(std::string("expected ") + what + " alone on its line, found " + shown(l));
    return v;
  }

  std::int64_t integer(const std::string &t, const char *what, std::int64_t lo, std::int64_t hi) {
    if (t.empty()) fail(std::string("the file ends early (expected ") + what + ")");
    const bool negative = t[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    // At most 18 digits: 999999999999999999 is below the largest 64-bit value, so the loop below
    // cannot overflow. Leading zeros count as digits, and a lone "-", a leading "+", "1.0" and
    // "1e3" are refused.
    if (t.size() == first || t.size() - first > 18 ||
        !std::all_of(t.begin() + static_cast<std::ptrdiff_t>(first), t.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
      fail(std::string(what) + " " + shown(t) + " is not a whole number in range");
    std::int64_t v = 0;
    for (std::size_t i = first; i < t.size(); ++i) v = v * 10 + (t[i] - '0');
    if (negative) v = -v;
    if (v < lo || v > hi)
      fail(std::string(what) + " " + t + " is outside " + std::to_string(lo) + ".." +
           std::to_string(hi));
    return v;
  }
  std::int64_t integer(const char *what, std::int64_t lo, std::int64_t hi) {
    return integer(token(), what, lo, hi);
  }
  std::int64_t tag(const char *what) { return integer(what, 1, kMaxTag); }

  // A count of entries of at least `tokens` fields each, which the rest of
  // the file must be able to hold (a field and a separator take 2 bytes).
  std::int64_t count(const std::string &t, const char *what, std::uint64_t tokens) {
    // Lets a false count fail before a loop starts on it. With 100 bytes left and 4 fields per
    // entry, at most 100 / 8 = 12 entries pass. Dividing the bytes, rather than multiplying the
    // count, keeps the comparison free of overflow.
    const std::int64_t n = integer(t, what, 0, INT64_MAX / 4);
    if (static_cast<std::uint64_t>(n) > remaining() / (2 * tokens))
      fail(std::string(what) + " " + std::to_string(n) + " is more than the " +
           std::to_string(remaining()) + " bytes left in the file can hold");
    return n;
  }
  std::int64_t count(const char *what, std::uint64_t tokens) {
    return count(token(), what, tokens);
  }

  void real(const char *what) {
    const std::string &t = token();
    if (t.empty()) fail(std::string("the file ends early (expected ") + what + ")");
    // Most numbers end here. Forms such as "5.", ".5" or "inf" go on to strtod, which must consume
    // the whole token.
    if (plain_decimal(t)) return;
    char *end = nullptr;
    (void)std::strtod(t.c_str(), &end);
    // Out of range is left to the finiteness check after the read, which
    // names the node; anything but a number stops here, and so does a NaN
    // with a payload, "nan(...)", which Gmsh's reader does not take whole.
    if (end != t.c_str() + t.size() || t.find('(') != std::string::npos)
      fail(std::string(what) + " " + shown(t) + " is not a number");
  }

 private:
  int peek() {
    if (pos_ == len_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  // [+-]digits[.digits][(e|E)[+-]digits]: read whole by strtod and by
  // fscanf alike, so the general (slower) test is not needed.
  static bool plain_decimal(const std::string &t) {
    // i walks once over the token, and digits() wants at least one digit wherever it is called.
    // "-1.5e+3" is consumed whole and gives true. False means only that the general test must
    // decide: "5." gives false and is still a number.
    std::size_t i = 0;
    auto digits = [&] {
      const std::size_t from = i;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
      return i > from;
    };
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    if (!digits()) return false;
    if (i < t.size() && t[i] == '.') {
      ++i;
      if (!digits()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
      if (!digits()) return false;
    }
    return i == t.size();
  }

  // Where the field about to be read begins, for messages.
  void mark() {
    // Copies the position before a field is read, since reading moves line_ and offset_ on past
    // it.
    line_at_ = line_;
    byte_at_ = offset_;
  }

  void advance(std::size_t n) {
    // pos_ and offset_ must move together, because fill reads the file at offset_. Lines and
    // columns are left to the caller; get() keeps all of them.
    pos_ += n;
    offset_ += n;
  }

  int get() {
    const int c = peek();
    if (c < 0) return c;
    ++pos_;
    ++offset_;
    if (c == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    return c;
  }
  // Called once the buffer is used up, when offset_ is the first byte not yet read. pread leaves
  // the descriptor's own position untouched. At the end of the file it leaves an empty buffer and
  // returns false, and a further call asks again.
  bool fill() {
    for (;;) {
      const ssize_t n =
          ::pread(file_.fd(), buffer_.data(), buffer_.size(), static_cast<off_t>(offset_));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        throw InputError("cannot read mesh file '" + file_.path() + "': " + std::strerror(errno));
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return n > 0;
    }
  }

  const InputFile &file_;
  std::array<char, 1 << 16> buffer_{};
  std::string token_;
  std::size_t pos_ = 0, len_ = 0;
  std::uint64_t offset_ = 0, byte_at_ = 0;
  std::size_t line_ = 1, line_at_ = 1, column_ = 0;
  bool binary_ = false;
};

// Tags, checked for repeats once complete; looked up in a bitmap where
// they are dense (as a mesh's node tags are), by bisection otherwise.
struct TagSet {
  // add only appends; seal must run before has, which relies on sorted tags or on the bitmap built
  // from them.
  std::vector<std::uint32_t> tags;
  std::vector<std::uint64_t> bits;
  void add(std::int64_t t) { tags.push_back(static_cast<std::uint32_t>(t)); }
  // The first tag that appears twice, 0 if none.
  std::uint32_t seal() {
    std::sort(tags.begin(), tags.end());
    const auto twice = std::adjacent_find(tags.begin(), tags.end());
    if (twice != tags.end()) return *twice;
    // The bitmap takes about one byte per 8 tag values, so this keeps it near one byte per tag
    // plus 1024. Tags up to 80000 need 8976 of them to qualify: 80000 / 8 = 10000 = 8976 + 1024.
    // Sparser sets are searched by bisection.
    if (!tags.empty() && tags.back() / 8 <= tags.size() + 1024) {
      bits.assign(tags.back() / 64 + 1, 0);
      for (const std::uint32_t t : tags) bits[t / 64] |= std::uint64_t{1} << (t % 64);
    }
    return 0;
  }
  bool has(std::int64_t t) const {
    // Keeps the cast below from wrapping, so callers may pass zero, negative or very large values
    // and get false.
    if (t <= 0 || t > kMaxTag) return false;
    const auto u = static_cast<std::uint32_t>(t);
    // The size test covers tags above the largest one held, for which the bitmap has no word.
    if (!bits.empty()) return u / 64 < bits.size() && (bits[u / 64] >> (u % 64) & 1) != 0;
    return std::binary_search(tags.begin(), tags.end(), u);
  }
};

class Checker {
 public:
  Checker(const InputFile &file, const ElementShapeOf &shape_of) : in_(file), shape_of_(shape_of) {}

  void run() {
    // The format must be known first, since it decides how all later sections are read. An empty
    // file gives an empty marker and fails at the same test.
    const std::string first = in_.marker_line();
    if (first != "$MeshFormat") in_.fail("the file must begin with $MeshFormat");
    mesh_format();
    for (std::string marker = in_.marker_line(); !marker.empty(); marker = in_.marker_line()) {
      const std::string name = marker.substr(1);
      if (name == "PhysicalNames") {
        once(physical_names_seen_, name);
        physical_names();
      } else if (name == "Entities" && v41_) {
        // A 2.2 file does not get here with $Entities, which then ends in the last branch as a
        // section that is not read. The order before $Nodes is needed because block_entity looks
        // its tags up while the blocks are read.
        once(entities_seen_, name);
        if (nodes_seen_) in_.fail("$Entities must come before $Nodes");
        entities();
      } else if (name == "Nodes") {
        once(nodes_seen_, name);
        if (binary_) {
          v41_ ? binary_nodes41() : binary_nodes22();
        } else {
          v41_ ? nodes41() : nodes22();
        }
      } else if (name == "Elements") {
        once(elements_seen_, name);
        // References are looked up as the elements are read, so the node tags must be complete and
        // sealed by then.
        if (!nodes_seen_) in_.fail("$Elements must come after $Nodes");
        if (binary_) {
          v41_ ? binary_elements41() : binary_elements22();
        } else {
          v41_ ? elements41() : elements22();
        }
      } else if (binary_ && (name == "NodeData" || name == "ElementData" ||
                             name == "ElementNodeData" || name == "InterpolationScheme")) {
        // Stands ahead of the branches for the same names in text, whose routines read lines and
        // tokens.
        in_.fail("section $" + name + " of a binary file is not read by this host");
      } else if (name == "NodeData" || name == "ElementData" || name == "ElementNodeData") {
        if (!elements_seen_) in_.fail("$" + name + " must come after $Nodes and $Elements");
        data(name);
      } else if (name == "InterpolationScheme") {
        interpolation_scheme();
      } else if (name == "Comments") {
        comments();
      } else {
        in_.fail("section $" + name + " is not read by this host");
      }
    }
  }

 private:
  void once(bool &seen, const std::string &name) {
    // A second section would add its tags to a set that is already sealed, and that set would no
    // longer be sorted.
    if (seen) in_.fail("a second $" + name + " section");
    seen = true;
  }

  void mesh_format() {
    const std::string version = in_.token();
    if (version == "4.1") {
      v41_ = true;
    } else if (version != "2.2") {
      in_.fail("format version " + shown(version) + " is not read by this host (4.1 and 2.2 are)");
    }
    const std::string type = in_.token();
    if (type != "0" && type != "1")
      in_.fail("file type " + shown(type) + " is neither 0 (ASCII) nor 1 (binary)");
    const std::string size = in_.token();
    if (size != "8") in_.fail("data size " + shown(size) + " is not 8");
    if (type == "1") {
      binary_ = true;
      // From here messages give bytes. The version, type and size before it were text in either
      // encoding, so they are quoted by line.
      in_.set_binary();
      // Gmsh reads the line with fscanf's "\n", which skips any
      // whitespace, then the int 1 in the writer's byte order.
      in_.skip_space();
      const std::int32_t one = in_.raw<std::int32_t>("the int 1 of a binary file");
      // The value 1 with its four bytes reversed, which is how a file of the other byte order
      // shows itself. It is tested first to give a clearer message than the general one below.
      if (one == 0x01000000)
        in_.fail("the file was written with the other byte order, which this host does not read");
      if (one != 1) in_.fail("the int 1 of a binary file reads " + std::to_string(one));
    }
    in_.expect_end("MeshFormat");
  }

  void physical_names() {
    // An entry has at least 3 fields: dimension, tag and name.
    const std::int64_t n = in_.count("the number of physical names", 3);
    for (std::int64_t i = 0; i < n; ++i) {
      in_.integer("the dimension of a physical name", 0, 3);
      in_.tag("physical tag");
      // The rest of the line is taken whole because a name may contain spaces. It still starts
      // with the blank after the tag, so the test looks for a quote anywhere in it and not at its
      // front.
      const std::string name = in_.rest_of_line();
      if (name.size() < 2 || name.front() == '$' || name.find('"') == std::string::npos)
        in_.fail("expected a physical name in double quotes, found " + shown(name));
    }
    in_.expect_end("PhysicalNames");
  }

  // $Entities reads alike in both encodings but for how each field is
  // stored.
  void entities() {
    // Counts for points, curves, surfaces and volumes, in that order. The smallest entry is a
    // point's: 5 fields in text (tag, three coordinates, number of physical tags), or 4 + 24 + 8 =
    // 36 bytes in binary.
    std::array<std::int64_t, 4> n{};
    for (int d = 0; d < 4; ++d)
      n[static_cast<std::size_t>(d)] = entry_count("the number of entities", 5, 4 + 24 + 8);
    // Dimensions must go upwards: the set of dimension d - 1 is sealed at the end of its round,
    // before the entities of dimension d refer to it.
    for (int d = 0; d < 4; ++d) {
      TagSet &set = entities_[static_cast<std::size_t>(d)];
      for (std::int64_t i = 0; i < n[static_cast<std::size_t>(d)]; ++i) {
        set.add(whole("entity tag", 1, kMaxTag));
        reals(d == 0 ? 3 : 6, d == 0 ? "point coordinate" : "bounding box value");
        const std::int64_t physicals = entry_count("the number of physical tags", 1, 4);
        for (std::int64_t p = 0; p < physicals; ++p) {
          // A physical tag may be negative here, but zero is refused.
          if (whole("physical tag", -kMaxTag, kMaxTag) == 0) in_.fail("physical tag 0");
        }
        // Points have no boundary, so their entry ends after the physical tags.
        if (d == 0) continue;
        const std::int64_t bounding = entry_count("the number of bounding entities", 1, 4);
        for (std::int64_t b = 0; b < bounding; ++b) {
          const std::int64_t t = whole("bounding entity tag", -kMaxTag, kMaxTag);
          // The sign of a bounding tag is dropped before the lookup: -7 for a surface asks for
          // curve 7.
          if (!entities_[static_cast<std::size_t>(d - 1)].has(t < 0 ? -t : t))
            in_.fail("bounding entity " + std::to_string(t) + " of dimension " +
                     std::to_string(d - 1) + " is not defined");
        }
      }
      if (const std::uint32_t twice = set.seal())
        in_.fail("entity " + std::to_string(twice) + " of dimension " + std::to_string(d) +
                 " defined twice");
    }
    in_.expect_end("Entities");
  }

  // The entity of a block of nodes or elements: it must exist if the
  // file lists its entities.
  void block_entity(std::int64_t dim) {
    // $Entities may be absent, and then any tag within range passes. dim was held to 0..3 by the
    // caller, which makes it a valid index.
    const std::int64_t t = whole("entity tag", 1, kMaxTag);
    if (entities_seen_ && !entities_[static_cast<std::size_t>(dim)].has(t))
      in_.fail("entity " + std::to_string(t) + " of dimension " + std::to_string(dim) +
               " is not in $Entities");
  }

  // Fields that both encodings share: an int (a token in text), a count
  // of entries of `tokens` fields in text or `bytes` bytes in binary, and
  // doubles.
  std::int64_t whole(const char *what, std::int64_t lo, std::int64_t hi) {
    // Both ways give the same range check, so entities() can be written once for text and binary.
    return binary_ ? int_value(what, lo, hi) : in_.integer(what, lo, hi);
  }
  std::int64_t entry_count(const char *what, std::uint64_t tokens, std::uint64_t bytes) {
    return binary_ ? size_count(what, bytes) : in_.count(what, tokens);
  }
  void reals(std::int64_t n, const char *what) {
    if (binary_)
      doubles(n, what);
    else
      for (std::int64_t i = 0; i < n; ++i) in_.real(what);
  }

  // The declared smallest and largest tag and count against those found.
  void agree(const char *what, std::int64_t declared, std::int64_t found, std::int64_t lo,
             std::int64_t hi, std::int64_t min_tag, std::int64_t max_tag) {
    // Called after all blocks are read. For an empty section the tag range is not compared, since
    // min_tag and max_tag still hold their starting values, kMaxTag and 0.
    if (declared != found)
      in_.fail(std::string("the section declares ") + std::to_string(declared) + " " + what +
               " but holds " + std::to_string(found));
    if (found > 0 && (lo != min_tag || hi != max_tag))
      in_.fail(std::string("the section declares ") + what + " tags " + std::to_string(lo) + ".." +
               std::to_string(hi) + " but holds " + std::to_string(min_tag) + ".." +
               std::to_string(max_tag));
  }

  void seal_nodes() {
    // Must follow the last add and come before the first lookup, which is why the node routines
    // call it at the end of their section.
    if (const std::uint32_t twice = nodes_.seal())
      in_.fail("node " + std::to_string(twice) + " defined twice");
  }
  void seal_elements() {
    // Sorting by tag brings repeats together, and data() needs the same order for its bisection.
    std::sort(elements_.begin(), elements_.end());
    for (std::size_t i = 1; i < elements_.size(); ++i)
      if (elements_[i].first == elements_[i - 1].first)
        in_.fail("element " + std::to_string(elements_[i].first) + " defined twice");
  }

  void node_reference() {
    // The range is wide on purpose: 0 or a negative tag reaches the lookup and is reported as a
    // node that is not defined, rather than as a number out of range.
    const std::int64_t t = in_.integer("node tag", -INT64_MAX / 4, INT64_MAX / 4);
    if (!nodes_.has(t))
      in_.fail("an element refers to node " + std::to_string(t) + ", which is not defined");
  }

  GmshElementShape element_type(std::int64_t type) {
    // The range test protects the cast to int. The caller's shape_of_ then decides which types are
    // known, and nullopt ends the check.
    const std::optional<GmshElementShape> shape =
        type >= INT_MIN && type <= INT_MAX ? shape_of_(static_cast<int>(type)) : std::nullopt;
    if (!shape) in_.fail("element type " + std::to_string(type) + " is not one Gmsh reads");
    return *shape;
  }

  void nodes41() {
    // A block header has 4 fields: dimension, entity tag, parametric flag and number of nodes.
    const std::int64_t blocks = in_.count("the number of node blocks", 4);
    const std::int64_t declared = in_.count("the number of nodes", 4);
    const std::int64_t lo = in_.integer("the smallest node tag", 0, kMaxTag);
    const std::int64_t hi = in_.integer("the largest node tag", 0, kMaxTag);
    // min_tag and max_tag start at opposite extremes, so the first tag replaces both.
    std::int64_t found = 0, min_tag = kMaxTag, max_tag = 0;
    for (std::int64_t b = 0; b < blocks; ++b) {
      const std::int64_t dim = in_.integer("entity dimension", 0, 3);
      block_entity(dim);
      if (in_.integer("the parametric flag", 0, 1) != 0)
        in_.fail("parametric node coordinates are not read by this host");
      const std::int64_t n = in_.count("the number of nodes in a block", 4);
      // In 4.1 all tags of a block come first and the coordinates follow, so there are two loops:
      // 5 nodes are 5 tags, then 15 numbers.
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = in_.tag("node tag");
        nodes_.add(t);
        min_tag = std::min(min_tag, t);
        max_tag = std::max(max_tag, t);
      }
      for (std::int64_t i = 0; i < 3 * n; ++i) in_.real("node coordinate");
      found += n;
    }
    agree("nodes", declared, found, lo, hi, min_tag, max_tag);
    seal_nodes();
    in_.expect_end("Nodes");
  }

  void nodes22() {
    // In 2.2 a node is one record of 4 fields, tag and three coordinates, with no blocks and no
    // declared tag range.
    const std::int64_t n = in_.count("the number of nodes", 4);
    for (std::int64_t i = 0; i < n; ++i) {
      nodes_.add(in_.tag("node tag"));
      for (int k = 0; k < 3; ++k) in_.real("node coordinate");
    }
    seal_nodes();
    in_.expect_end("Nodes");
  }

  void elements41() {
    const std::int64_t blocks = in_.count("the number of element blocks", 4);
    // The total takes the smallest element there can be, a tag and one node. The count of each
    // block is held to its real number of nodes below.
    const std::int64_t declared = in_.count("the number of elements", 2);
    const std::int64_t lo = in_.integer("the smallest element tag", 0, kMaxTag);
    const std::int64_t hi = in_.integer("the largest element tag", 0, kMaxTag);
    std::int64_t found = 0, min_tag = kMaxTag, max_tag = 0;
    for (std::int64_t b = 0; b < blocks; ++b) {
      const std::int64_t dim = in_.integer("entity dimension", 0, 3);
      block_entity(dim);
      const GmshElementShape shape = element_type(in_.integer("element type", INT_MIN, INT_MAX));
      // The type fixes the dimension of its elements, and it must be that of the entity that holds
      // them.
      if (shape.dim != dim)
        in_.fail("elements of dimension " + std::to_string(shape.dim) +
                 " in an entity of dimension " + std::to_string(dim));
      // A block of 8-node hexahedra has 9 fields per element, so with 1800 bytes left at most 1800
      // / 18 = 100 pass.
      const std::int64_t n = in_.count("the number of elements in a block",
                                       1 + static_cast<std::uint64_t>(shape.nodes));
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = in_.tag("element tag");
        // The number of nodes is kept with the tag for $ElementNodeData, which must give values
        // for as many nodes.
        elements_.emplace_back(static_cast<std::uint32_t>(t), shape.nodes);
        min_tag = std::min(min_tag, t);
        max_tag = std::max(max_tag, t);
        for (int j = 0; j < shape.nodes; ++j) node_reference();
      }
      found += n;
    }
    agree("elements", declared, found, lo, hi, min_tag, max_tag);
    seal_elements();
    in_.expect_end("Elements");
  }

  void elements22() {
    // At least 4 fields per element: tag, type, number of tags and one node. In 2.2 the type can
    // change from line to line, so it is looked up for each element.
    const std::int64_t n = in_.count("the number of elements", 4);
    for (std::int64_t i = 0; i < n; ++i) {
      const std::int64_t t = in_.tag("element tag");
      const GmshElementShape shape = element_type(in_.integer("element type", INT_MIN, INT_MAX));
      // The lambda lets element_tags serve text here and binary records in binary_elements22.
      element_tags(in_.integer("the number of element tags", 0, kMaxElementTags),
                   [&](const char *what, std::int64_t lo, std::int64_t hi) {
                     return in_.integer(what, lo, hi);
                   });
      elements_.emplace_back(static_cast<std::uint32_t>(t), shape.nodes);
      for (int j = 0; j < shape.nodes; ++j) node_reference();
    }
    seal_elements();
    in_.expect_end("Elements");
  }

  // The tags of a 2.2 element line as Gmsh reads them, any number of them:
  // physical, elementary, the number of partitions, then the partitions
  // (negative for a ghost's); a count of partitions that is not the number
  // of tags left is read as Gmsh does, by position.
  template <typename Read>
  void element_tags(std::int64_t tags, Read read) {
    // The position alone decides the range, and no tags at all is accepted. For the tags 1 7 2 3
    // -4, the physical tag is 1, the elementary tag 7, the number of partitions 2, and 3 and -4
    // are partitions.
    for (std::int64_t k = 0; k < tags; ++k) {
      if (k == 0) read("physical tag", 0, kMaxTag);
      else if (k == 1) read("elementary tag", 0, kMaxTag);
      else if (k == 2) read("the number of partitions", 0, kMaxTag);
      else read("partition tag", -kMaxTag, kMaxTag);
    }
  }

  // Node or element data, as Gmsh reads it into a view: the tags line by
  // line, then one entry per node or element.
  void data(const std::string &name) {
    // marker_line has consumed the newline of the section's name, so line_value starts on a fresh
    // line, as it must. The whole header down to the last integer tag is read this way.
    const std::int64_t strings = in_.integer(in_.line_value("the number of string tags"),
                                             "the number of string tags", 0, kMaxTagLines);
    for (std::int64_t i = 0; i < strings; ++i) {
      const std::string l = in_.rest_of_line();
      if (!l.empty() && l[0] == '$') in_.fail("expected a string tag, found " + shown(l));
    }
    const std::int64_t reals = in_.integer(in_.line_value("the number of real tags"),
                                           "the number of real tags", 0, kMaxTagLines);
    for (std::int64_t i = 0; i < reals; ++i) {
      const std::string v = in_.line_value("real tag");
      char *end = nullptr;
      (void)std::strtod(v.c_str(), &end);
      if (end != v.c_str() + v.size()) in_.fail("real tag " + shown(v) + " is not a number");
    }
    // At least 3, because the first three integer tags are the time step, the number of components
    // and the number of entries, read by name below.
    const std::int64_t integers = in_.integer(in_.line_value("the number of integer tags"),
                                              "the number of integer tags", 3, kMaxTagLines);
    const std::int64_t step =
        in_.integer(in_.line_value("the time step"), "the time step", 0, kMaxTimeStep);
    (void)step;
    const std::int64_t components =
        in_.integer(in_.line_value("the number of components"), "the number of components", 1, 9);
    // Each entry has a tag and at least one value per component: 3 components need 4 fields, or 8
    // bytes.
    const std::int64_t entries =
        in_.count(in_.line_value("the number of entries"), "the number of entries",
                  1 + static_cast<std::uint64_t>(components));
    // Integer tags after the first three have one line each, so a count of 4 leaves one to read
    // here.
    for (std::int64_t i = 3; i < integers; ++i)
      in_.integer(in_.line_value("integer tag"), "integer tag", 0, kMaxTag);
    for (std::int64_t e = 0; e < entries; ++e) {
      const std::int64_t t = in_.tag(name == "NodeData" ? "node tag" : "element tag");
      std::int64_t values = components;
      if (name == "NodeData") {
        if (!nodes_.has(t))
          in_.fail("data for node " + std::to_string(t) + ", which is not defined");
      } else {
        // Pairs compare by tag first, and no element has fewer than 0 nodes, so searching for (t,
        // 0) lands on the element with tag t if there is one.
        const auto found = std::lower_bound(elements_.begin(), elements_.end(),
                                            std::make_pair(static_cast<std::uint32_t>(t), 0));
        if (found == elements_.end() || found->first != static_cast<std::uint32_t>(t))
          in_.fail("data for element " + std::to_string(t) + ", which is not defined");
        if (name == "ElementNodeData") {
          const std::int64_t nodes = in_.integer("the number of nodes of an element", 0, INT_MAX);
          if (nodes != found->second)
            in_.fail("data for " + std::to_string(nodes) + " nodes of element " +
                     std::to_string(t) + ", which has " + std::to_string(found->second));
          // Element node data has a full set of components per node: 3 components on an 8-node
          // element are 24 values.
          values *= nodes;
        }
      }
      for (std::int64_t k = 0; k < values; ++k) in_.real("data value");
    }
    in_.expect_end(name);
  }

  // The interpolation matrices of a view, per element family (Gmsh's
  // families 1 to 8: point to hexahedron), as Gmsh writes them with views.
  void interpolation_scheme() {
    // The name stands on the line after the marker; what follows is read as tokens, wherever the
    // lines break.
    const std::string name = in_.rest_of_line();
    if (name.size() < 2 || name.front() != '"' || name.back() != '"')
      in_.fail("expected the scheme's name in double quotes, found " + shown(name));
    const std::int64_t families = in_.count("number of element families", 3);
    for (std::int64_t f = 0; f < families; ++f) {
      in_.integer("element family", 1, 8);
      const std::int64_t matrices = in_.count("number of matrices", 3);
      for (std::int64_t m = 0; m < matrices; ++m) {
        const std::int64_t rows = in_.integer("number of rows", 1, INT_MAX);
        const std::int64_t columns = in_.integer("number of columns", 1, INT_MAX);
        // Divides twice instead of multiplying, so rows * columns is known to fit before the loop
        // uses it. With 100 bytes left and 9 columns, 50 / 9 = 5 rows pass.
        if (static_cast<std::uint64_t>(rows) >
            in_.remaining() / 2 / static_cast<std::uint64_t>(columns))
          in_.fail("a " + std::to_string(rows) + " x " + std::to_string(columns) +
                   " matrix is more than the bytes left in the file can hold");
        for (std::int64_t k = 0; k < rows * columns; ++k) in_.real("matrix value");
      }
    }
    in_.expect_end("InterpolationScheme");
  }

  void comments() {
    // Gmsh skips to the next line that begins with "$": any such line
    // must be the end, and no other line may look like one.
    for (;;) {
      // Needed to end the loop: at the end of the file rest_of_line would return empty strings for
      // ever.
      if (!in_.more()) in_.fail("the file ends inside $Comments");
      const std::string l = in_.rest_of_line();
      if (l == "$EndComments") return;
      // Looks past leading blanks, so an indented "$" is refused as well. A line with "$" further
      // on is accepted as text.
      const std::size_t text = l.find_first_not_of(" \t\r\v\f");
      if (text != std::string::npos && l[text] == '$')
        in_.fail("expected $EndComments, found " + shown(l));
    }
  }

  // Binary values: int, size_t (8 bytes) and double, as Gmsh writes them.
  std::int64_t int_value(const char *what, std::int64_t lo, std::int64_t hi) {
    // Widened to 64 bits at once, so that the bounds and the message are handled as in the text
    // routines.
    const std::int64_t v = in_.raw<std::int32_t>(what);
    if (v < lo || v > hi)
      in_.fail(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
               ".." + std::to_string(hi));
    return v;
  }
  std::int64_t size_value(const char *what, std::uint64_t hi) {
    const std::uint64_t v = in_.raw<std::uint64_t>(what);
    // Compared while still unsigned; a value with its top bit set would turn negative in the cast
    // and slip under the bound.
    if (v > hi)
      in_.fail(std::string(what) + " " + std::to_string(v) + " is outside 0.." +
               std::to_string(hi));
    return static_cast<std::int64_t>(v);
  }
  std::int64_t size_tag(const char *what) {
    const std::uint64_t v = in_.raw<std::uint64_t>(what);
    if (v < 1 || v > static_cast<std::uint64_t>(kMaxTag))
      in_.fail(std::string(what) + " " + std::to_string(v) + " is outside 1.." +
               std::to_string(kMaxTag));
    return static_cast<std::int64_t>(v);
  }
  // A count of entries of at least `bytes` bytes each.
  std::int64_t size_count(const char *what, std::uint64_t bytes) {
    // The entries are counted in bytes, with no separators: 320 bytes left hold at most 10 nodes
    // of 32. Since n cannot exceed the bytes left, the cast below keeps its value.
    const std::uint64_t n = in_.raw<std::uint64_t>(what);
    if (n > in_.remaining() / bytes)
      in_.fail(std::string(what) + " " + std::to_string(n) + " is more than the " +
               std::to_string(in_.remaining()) + " bytes left in the file can hold");
    return static_cast<std::int64_t>(n);
  }
  void doubles(std::int64_t n, const char *what) {
    // Any bit pattern is a double, so this finds a file that ends early but not a NaN or an
    // infinity.
    for (std::int64_t i = 0; i < n; ++i) in_.raw<double>(what);
  }
  template <typename T>
  void binary_node_reference() {
    const T t = in_.raw<T>("node tag");
    // T is signed for 2.2 and unsigned for 4.1. The test below 1 removes negative values before
    // the unsigned comparison, and that one removes what would not survive the cast to int64_t.
    if (t < 1 || static_cast<std::uint64_t>(t) > static_cast<std::uint64_t>(kMaxTag) ||
        !nodes_.has(static_cast<std::int64_t>(t)))
      in_.fail("an element refers to node " + std::to_string(t) + ", which is not defined");
  }

  void binary_nodes41() {
    // A block header is 20 bytes, three ints and an 8-byte count. A node is 32, an 8-byte tag and
    // three doubles.
    const std::int64_t blocks = size_count("the number of node blocks", 20);
    const std::int64_t declared = size_count("the number of nodes", 32);
    const std::int64_t lo = size_value("the smallest node tag", kMaxTag);
    const std::int64_t hi = size_value("the largest node tag", kMaxTag);
    std::int64_t found = 0, min_tag = kMaxTag, max_tag = 0;
    for (std::int64_t b = 0; b < blocks; ++b) {
      const std::int64_t dim = int_value("entity dimension", 0, 3);
      block_entity(dim);
      if (int_value("parametric flag", 0, 1) != 0)
        in_.fail("parametric node coordinates are not read by this host");
      const std::int64_t n = size_count("the number of nodes in a block", 32);
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = size_tag("node tag");
        nodes_.add(t);
        min_tag = std::min(min_tag, t);
        max_tag = std::max(max_tag, t);
      }
      // As in text, the coordinates follow all the tags of their block.
      doubles(3 * n, "node coordinate");
      found += n;
    }
    agree("nodes", declared, found, lo, hi, min_tag, max_tag);
    seal_nodes();
    in_.expect_end("Nodes");
  }

  void binary_elements41() {
    const std::int64_t blocks = size_count("the number of element blocks", 20);
    // The smallest element is 16 bytes, a tag and one node of 8 bytes each.
    const std::int64_t declared = size_count("the number of elements", 16);
    const std::int64_t lo = size_value("the smallest element tag", kMaxTag);
    const std::int64_t hi = size_value("the largest element tag", kMaxTag);
    std::int64_t found = 0, min_tag = kMaxTag, max_tag = 0;
    for (std::int64_t b = 0; b < blocks; ++b) {
      const std::int64_t dim = int_value("entity dimension", 0, 3);
      block_entity(dim);
      const GmshElementShape shape = element_type(int_value("element type", INT_MIN, INT_MAX));
      if (shape.dim != dim)
        in_.fail("elements of dimension " + std::to_string(shape.dim) +
                 " in an entity of dimension " + std::to_string(dim));
      // The exact size of an element of this type: 8 * (1 + 8) = 72 bytes for an 8-node
      // hexahedron.
      const std::int64_t n = size_count("the number of elements in a block",
                                        8 * (1 + static_cast<std::uint64_t>(shape.nodes)));
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = size_tag("element tag");
        elements_.emplace_back(static_cast<std::uint32_t>(t), shape.nodes);
        min_tag = std::min(min_tag, t);
        max_tag = std::max(max_tag, t);
        for (int j = 0; j < shape.nodes; ++j) binary_node_reference<std::uint64_t>();
      }
      found += n;
    }
    agree("elements", declared, found, lo, hi, min_tag, max_tag);
    seal_elements();
    in_.expect_end("Elements");
  }

  // Format 2.2: the count on a line of its own, then binary records.
  void binary_nodes22() {
    // line_value consumes the newline, which leaves the scanner on the first byte of the records.
    // Reading a token would leave that newline to be taken for data.
    const std::string line = in_.line_value("the number of nodes");
    const std::int64_t n = in_.integer(line, "the number of nodes", 0, INT_MAX);
    // A record is 28 bytes, an int tag and three doubles.
    if (static_cast<std::uint64_t>(n) > in_.remaining() / 28)
      in_.fail("the number of nodes " + line + " is more than the " +
               std::to_string(in_.remaining()) + " bytes left in the file can hold");
    for (std::int64_t i = 0; i < n; ++i) {
      nodes_.add(int_value("node tag", 1, kMaxTag));
      doubles(3, "node coordinate");
    }
    seal_nodes();
    in_.expect_end("Nodes");
  }

  void binary_elements22() {
    const std::string line = in_.line_value("the number of elements");
    const std::int64_t total = in_.integer(line, "the number of elements", 0, INT_MAX);
    // A loose first bound of 8 bytes, a tag and one node; the type is not known until a run's
    // header, where the exact size is tested.
    if (static_cast<std::uint64_t>(total) > in_.remaining() / 8)
      in_.fail("the number of elements " + line + " is more than the " +
               std::to_string(in_.remaining()) + " bytes left in the file can hold");
    // Runs of elements of one type, each after a header of three ints.
    for (std::int64_t done = 0; done < total;) {
      const GmshElementShape shape = element_type(int_value("element type", INT_MIN, INT_MAX));
      // At least 1, so that each run brings the loop nearer its end, and at most what is still
      // missing, so that done lands exactly on total.
      const std::int64_t n = int_value("the number of elements that follow", 1, total - done);
      const std::int64_t tags = int_value("the number of element tags", 0, kMaxElementTags);
      // A record is all ints: tag, element tags and nodes. With 2 element tags and 8 nodes it
      // takes 4 * 11 = 44 bytes.
      if (static_cast<std::uint64_t>(n) >
          in_.remaining() / (4 * (1 + static_cast<std::uint64_t>(tags + shape.nodes))))
        in_.fail("the number of elements that follow " + std::to_string(n) + " is more than the " +
                 std::to_string(in_.remaining()) + " bytes left in the file can hold");
      for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t t = int_value("element tag", 1, kMaxTag);
        element_tags(tags, [&](const char *what, std::int64_t lo, std::int64_t hi) {
          return int_value(what, lo, hi);
        });
        elements_.emplace_back(static_cast<std::uint32_t>(t), shape.nodes);
        // Node tags are 4-byte ints in 2.2, against 8 bytes in 4.1.
        for (int j = 0; j < shape.nodes; ++j) binary_node_reference<std::int32_t>();
      }
      done += n;
    }
    seal_elements();
    in_.expect_end("Elements");
  }

  Scanner in_;
  // A reference, so the caller's function must outlive the Checker.
  const ElementShapeOf &shape_of_;
  bool v41_ = false, binary_ = false;
  bool physical_names_seen_ = false, entities_seen_ = false, nodes_seen_ = false,
       elements_seen_ = false;
  // Indexed by dimension, 0 for points to 3 for volumes; empty when the file has no $Entities.
  std::array<TagSet, 4> entities_;
  TagSet nodes_;
  std::vector<std::pair<std::uint32_t, int>> elements_;  // tag, nodes
};

}  // namespace

void check_msh_file(const InputFile &file, const ElementShapeOf &shape_of) {
  // The Checker lives for this one statement. Returning normally is the whole result, and a
  // failure leaves as InputError.
  Checker(file, shape_of).run();
}

}  // namespace host_common
