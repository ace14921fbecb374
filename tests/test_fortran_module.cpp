// The Fortran module zunvek_elem against the C headers: an interface for
// every export and kernel routine, bound to the right name, with the same
// arguments in the same order, each of the same type, passed the same way
// (by address or by value), intent(in) exactly where C says const, and a
// function exactly where C returns int. A mismatch here is a crash or a
// silently wrong result in a Fortran host, which no compiler would report.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trim(const std::string &s) {
  const auto first = s.find_first_not_of(" \t\n");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\n") - first + 1);
}

std::vector<std::string> split(const std::string &s, char by) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, by)) parts.push_back(trim(part));
  return parts;
}

// One argument as both languages must agree on it.
struct Arg {
  std::string type;  // "int", "double", "int64", "char", "ptr", "any"
  bool by_value = false;
  bool read_only = false;  // C: const; Fortran: intent(in)
};

struct Signature {
  bool returns_int = false;
  std::vector<Arg> args;
};

const char *const kElementArgs =
    "int *iopt, int *iface, const int *ncol, const int *ldres, int *ipt, "
    "double *xi, double *wgt, double *res, void *errctx";

// Declarations "ZUNVEK_*_API int|void name(params)" of a C header.
std::map<std::string, Signature> c_signatures(const std::string &header) {
  std::map<std::string, Signature> out;
  const std::string text = read_file(header);
  const std::regex declaration(
      R"(ZUNVEK_(?:ELEM|KERNEL)_API\s+(int|void)\s+(\w+)\s*\(([^)]*)\))");
  for (std::sregex_iterator it(text.begin(), text.end(), declaration), end;
       it != end; ++it) {
    Signature s;
    s.returns_int = (*it)[1] == "int";
    std::string params = trim((*it)[3]);
    if (params == "ZUNVEK_ELEMENT_ARGS") params = kElementArgs;
    if (params != "void") {
      for (const std::string &param : split(params, ',')) {
        Arg a;
        a.read_only = param.find("const") != std::string::npos;
        a.by_value = param.find('*') == std::string::npos;
        if (param.find("int64_t") != std::string::npos) a.type = "int64";
        else if (param.find("double") != std::string::npos) a.type = "double";
        else if (param.find("char") != std::string::npos) a.type = "char";
        else if (param.find("void") != std::string::npos) a.type = "ptr";
        else a.type = "int";
        // errctx: the pointer itself is the value (Fortran: type(c_ptr),
        // value); whatever is passed by value is a copy, read only.
        if (a.type == "ptr") a.by_value = true;
        if (a.by_value) a.read_only = true;
        s.args.push_back(a);
      }
    }
    out[(*it)[2]] = s;
  }
  return out;
}

// Interface bodies "function|subroutine name(args) ... bind(C, name='x')"
// of the module, by binding name.
std::map<std::string, Signature> fortran_signatures(const std::string &module) {
  std::string text = read_file(module);
  text = std::regex_replace(text, std::regex("!.*"), "");
  text = std::regex_replace(text, std::regex(R"(&[ \t]*\n[ \t]*)"), " ");
  std::map<std::string, Signature> out;
  const std::regex body(
      R"((function|subroutine)\s+(\w+)\s*\(([^)]*)\)([^\n]*)\n([\s\S]*?)\n\s*end\s+(?:function|subroutine))",
      std::regex::icase);
  const std::regex binding(R"(bind\s*\(\s*C\s*,\s*name\s*=\s*'(\w+)'\s*\))",
                           std::regex::icase);
  for (std::sregex_iterator it(text.begin(), text.end(), body), end; it != end;
       ++it) {
    std::smatch bound;
    const std::string suffix = (*it)[4];
    if (!std::regex_search(suffix, bound, binding)) continue;  // abstract
    std::map<std::string, Arg> declared;
    const std::string decls = (*it)[5];
    for (const std::string &line : split(decls, '\n')) {
      const auto colons = line.find("::");
      if (colons == std::string::npos || line.rfind("import", 0) == 0) continue;
      const std::string attrs = line.substr(0, colons);
      Arg a;
      a.by_value = attrs.find("value") != std::string::npos;
      a.read_only = attrs.find("intent(in)") != std::string::npos;
      if (attrs.find("c_int64_t") != std::string::npos) a.type = "int64";
      else if (attrs.find("c_int") != std::string::npos) a.type = "int";
      else if (attrs.find("c_double") != std::string::npos) a.type = "double";
      else if (attrs.find("c_char") != std::string::npos) a.type = "char";
      else if (attrs.find("type(c_ptr)") != std::string::npos) a.type = "ptr";
      else if (attrs.find("type(*)") != std::string::npos) a.type = "any";
      else a.type = "?";
      for (const std::string &name : split(line.substr(colons + 2), ','))
        declared[name] = a;
    }
    Signature s;
    s.returns_int = (*it)[1] == "function";
    for (const std::string &name : split((*it)[3], ',')) {
      if (name.empty()) continue;
      s.args.push_back(declared.count(name) ? declared[name] : Arg{"undeclared"});
    }
    out[bound[1]] = s;
  }
  return out;
}

TEST(FortranModule, MatchesTheCHeaders) {
  auto c = c_signatures(ZUNVEK_INCLUDE_DIR "/zunvek_elem.h");
  const auto kernel = c_signatures(ZUNVEK_INCLUDE_DIR "/zunvek_kernel.h");
  c.insert(kernel.begin(), kernel.end());
  const auto fortran = fortran_signatures(ZUNVEK_INCLUDE_DIR "/zunvek_elem.f90");
  ASSERT_EQ(c.size(), 43u) << "34 exports and 9 kernel routines";

  std::set<std::string> c_names, fortran_names;
  for (const auto &entry : c) c_names.insert(entry.first);
  for (const auto &entry : fortran) fortran_names.insert(entry.first);
  EXPECT_EQ(fortran_names, c_names);

  for (const auto &[name, cs] : c) {
    if (!fortran.count(name)) continue;
    SCOPED_TRACE(name);
    const Signature &fs = fortran.at(name);
    EXPECT_EQ(fs.returns_int, cs.returns_int) << "function versus subroutine";
    ASSERT_EQ(fs.args.size(), cs.args.size()) << "argument count";
    for (std::size_t k = 0; k < cs.args.size(); ++k) {
      SCOPED_TRACE("argument " + std::to_string(k + 1));
      const Arg &ca = cs.args[k];
      const Arg &fa = fs.args[k];
      // type(*) stands for the element routines' res and e_dcopy's words.
      if (fa.type != "any") {
        EXPECT_EQ(fa.type, ca.type);
      }
      EXPECT_EQ(fa.by_value, ca.by_value);
      EXPECT_EQ(fa.read_only, ca.read_only) << "intent(in) exactly where const";
    }
  }
}

}  // namespace
