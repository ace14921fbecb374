/*
 * Turns command line arguments into an Options value and holds the help text. parse_options walks
 * the arguments once from left to right, lets host_common take the shared options first, and
 * treats whatever is not an option as a mesh file. Bad input leaves as InputError with a message
 * that quotes the argument. The bound kMaxRefine feeds both the help text and the range test, so
 * the two stay in step.
 */
#include "options.hpp"

#include "standard_options.hpp"

namespace mesh_properties {

std::string usage() {
  return "usage: zunvek-mesh-properties [options] [FILE.msh ...]\n"
         "\n"
         "Measures meshes through the ZUNVekElemShared routines: volume or area,\n"
         "centroid, Jacobian determinants and degenerate elements per element type,\n"
         "against the exact geometry where it is known. Without a file or\n"
         "--generate it measures its embedded meshes: a thick-walled cylinder sector\n"
         "with each solid type and a spherical zone with each surface type.\n"
         "\n"
         "  --refine N      embedded meshes at levels 1..N (1 to " +
         std::to_string(kMaxRefine) +
         "; cells halved per level),\n"
         "                  with the observed order of convergence\n"
         "  --json          the same results as JSON on standard output\n"
         "  --generate      a sphere and a cylinder meshed by Gmsh, first and second order\n"
         "  --quality FILE  per-element minimum determinant and flag as a Gmsh view\n" +
         host_common::standard_usage(18) +
         "\n"
         "FILE, --generate and --quality need the build with Gmsh; --refine applies\n"
         "to the embedded meshes only and is refused with them.\n"
         "Exit status: 0 all checks hold, 1 a check failed, 2 bad input or an output\n"
         "that cannot be written, 3 a library routine reported an error or memory ran\n"
         "out.\n";
}

Options parse_options(const std::vector<std::string> &args) {
  Options o;
  bool refine_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // Takes the following argument and moves i onto it, so the loop does not read the value again
    // as an option or a file. The value may itself begin with a dash.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw InputError("option " + a + " needs a value");
      return args[++i];
    };
    if (const auto shared = host_common::standard_option(a);
        shared != host_common::StandardOption::none) {
      (shared == host_common::StandardOption::help ? o.help : o.version) = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--generate") {
      o.generate = true;
    } else if (a == "--quality") {
      o.quality = value();
    } else if (a == "--refine") {
      const std::string v = value();
      std::size_t used = 0;
      int n = 0;
      try {
        n = std::stoi(v, &used);
      } catch (const std::exception &) {
        used = 0;
      }
      // stoi stops at the first character that is no digit, so "3x" gives used 1 against a size of
      // 2 and is refused. A failed conversion leaves n at 0, below the range.
      if (used != v.size() || v.empty() || n < 1 || n > kMaxRefine)
        throw InputError("--refine takes a whole number from 1 to " + std::to_string(kMaxRefine) +
                         ", not '" + v + "'");
      o.refine = n;
      // The default of refine is also 1, so the value alone cannot tell whether the option was
      // given.
      refine_given = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short for this branch and counts as a file name.
      throw InputError("unknown option '" + a + "' (see --help)");
    } else {
      o.files.push_back(a);
    }
  }
  // Tested after the loop because a file or --generate may follow --refine.
  if (refine_given && !o.embedded())
    throw InputError("--refine applies to the embedded meshes, not to mesh files or --generate");
  return o;
}

}  // namespace mesh_properties
