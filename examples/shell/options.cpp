/*
 * Turns the command line into an Options value or throws InputError with a message for the user.
 * One pass over the arguments checks each value by itself; rules that tie options together wait
 * until the pass is over, so the order of the arguments does not matter. Benchmark and type names
 * are checked against the lists that the runs use, and usage draws its benchmark names from the
 * same lists.
 */
#include "options.hpp"

#include <cmath>
#include <cstdlib>

#include "element_types.hpp"
#include "nonlinear_course.hpp"
#include "obstacle_course.hpp"
#include "options.hpp"
#include "sparse_cholesky.hpp"
#include "input_error.hpp"

namespace shell {
namespace {

using host_common::InputError;

// The whole text must be a number: "1.5x" stops strtod early and is refused. The empty text needs
// its own test, because there the end pointer already stands on the terminator. Overflow, as in
// 1e999, and the words inf and nan do parse, and are caught by isfinite.
double number(const std::string &option, const std::string &text) {
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    throw InputError(option + " needs a finite number, not '" + text + "'");
  return v;
}

}  // namespace

Options parse_options(const std::vector<std::string> &args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // Steps i onto the value, so the loop does not read it again as an option. The reference a
    // still names the option for messages. The next argument is taken as it stands, even with a
    // leading dash, which lets --nu -0.2 through.
    auto value = [&]() -> const std::string & {
      if (i + 1 >= args.size()) throw InputError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      // Only sets a flag; parsing goes on, so a bad argument after --help still throws.
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--benchmark") {
      o.benchmarks.push_back(value());
    } else if (a == "--type") {
      const std::string &name = value();
      bool known = false;
      for (const ElementType *t : shell_types()) known = known || name == t->name;
      if (!known) throw InputError("--type: '" + name + "' is not one of ebqu4 ebqu8 ebqu9 ebtr3 ebtr6");
      o.types.push_back(name);
    } else if (a == "--refine") {
      const std::string &text = value();
      char *end = nullptr;
      const long v = std::strtol(text.c_str(), &end, 10);
      // A power of two has a single bit set, so v & (v - 1) clears it to 0: 16 & 15 = 0 passes,
      // while 12 & 11 = 8 is refused. The lower bound goes first in the test and keeps out 0, 1
      // and 2.
      if (text.empty() || *end != '\0' || v < 4 || v > kMaxPerSide || (v & (v - 1)) != 0)
        throw InputError("--refine needs a power of two from 4 to " + std::to_string(kMaxPerSide) +
                         ", not '" + text + "'");
      o.refine = static_cast<int>(v);
    } else if (a == "--thickness-factor") {
      o.thickness_factor = number(a, value());
      if (!(o.thickness_factor > 0.0)) throw InputError("--thickness-factor must be positive");
    } else if (a == "--thickness") {
      o.thickness = number(a, value());
      // value() has moved i, so args[i] is now the text of the value, not the option.
      if (!(*o.thickness > 0.0)) throw InputError("--thickness must be positive, not " + args[i]);
    } else if (a == "--E") {
      o.young = number(a, value());
      if (!(*o.young > 0.0)) throw InputError("--E must be positive");
    } else if (a == "--nu") {
      o.poisson = number(a, value());
      // Both ends are excluded: in isotropic elasticity the shear modulus is infinite at -1 and
      // the bulk modulus at 0.5.
      if (!(*o.poisson > -1.0 && *o.poisson < 0.5)) throw InputError("--nu must lie in (-1, 0.5)");
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--solver") {
      o.solver = value();
      // The solver is made here only to learn whether this build has it, so that a wrong name
      // fails before any model is assembled.
      if (!host_common::make_cholesky(o.solver))
        throw InputError("--solver: '" + o.solver + "' is not in this build");
    } else if (a == "--output") {
      o.output = value();
    } else if (a == "--nonlinear") {
      o.nonlinear = true;
    } else if (a == "--steps" || a == "--max-iterations") {
      // Both counts share one range, whose upper end also keeps the cast to int exact.
      const std::string &text = value();
      char *end = nullptr;
      const long v = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || v < 1 || v > 100000)
        throw InputError(a + " needs a whole number from 1 to 100000, not '" + text + "'");
      (a == "--steps" ? o.steps : o.max_iterations) = static_cast<int>(v);
    } else if (a == "--mesh") {
      o.mesh = value();
    } else {
      throw InputError("unknown argument '" + a + "' (see --help)");
    }
  }
  // Which list a name must be in depends on --nonlinear, which may come after --benchmark, so
  // names are looked up only now.
  for (const std::string &name : o.benchmarks)
    if (o.nonlinear ? !find_nonlinear_benchmark(name) : !find_benchmark(name))
      throw InputError("no " + std::string(o.nonlinear ? "nonlinear " : "") + "benchmark '" + name +
                       "' (see --help)");
  // Compares with the defaults. The value 0 cannot be entered for --steps, so it always means that
  // the option was not given.
  if (!o.nonlinear && (o.steps != 0 || o.max_iterations != 25))
    throw InputError("--steps and --max-iterations go with --nonlinear");
  if (o.nonlinear && (o.mesh || o.thickness_factor != 1.0 || o.output))
    throw InputError("--nonlinear runs its own problems (no --mesh, --thickness-factor or --output)");
  if (o.mesh) {
    if (o.benchmarks.size() != 1)
      throw InputError("--mesh needs exactly one --benchmark for its supports and loads");
    // find_benchmark cannot return null here: --mesh with --nonlinear was refused above, so the
    // name has already been found in the linear list.
    if (find_benchmark(o.benchmarks.front())->patch)
      throw InputError("--mesh: the patch tests run on their own plate only");
    // These test whether a value was given, not what it is, so --nu 0 counts as given.
    if (!o.thickness || !o.young || !o.poisson)
      throw InputError("--mesh needs --thickness, --E and --nu");
  } else if (o.thickness || o.young || o.poisson) {
    throw InputError("--thickness, --E and --nu go with --mesh (the benchmarks have their own)");
  }
  return o;
}

// Benchmark names come from the lists and follow any change there. The type names, the default
// step counts and the limits in the text are typed by hand and must be kept in step with the code.
std::string usage() {
  std::string names, nonlinear;
  // Each name brings its own leading space, which the indentation of the literals below allows
  // for.
  for (const Benchmark &b : benchmarks()) names += " " + b.name;
  for (const NonlinearBenchmark &b : nonlinear_benchmarks()) nonlinear += " " + b.name;
  return "Usage: zunvek-shell [options]\n"
         "Linear elastic shells on the element library's five surface types (MITC4 on\n"
         "ebqu4, MITC3 on ebtr3, MITC9-type strains on ebqu8 and ebqu9, MITC6 on ebtr6),\n"
         "five unknowns per node, assembled through the library's exported routines in\n"
         "blocks of 64, solved by a sparse direct Cholesky, on the shell obstacle course.\n"
         "\n"
         "  --benchmark NAME      run this benchmark (repeatable; default all):\n"
         "                       " + names + "\n"
         "  --type NAME           only this type (repeatable): ebqu4 ebqu8 ebqu9 ebtr3 ebtr6\n"
         "  --refine N            meshes of 4, 8, .., N elements per side (a power of two,\n"
         "                        default 32); the patch tests have their one plate\n"
         "  --thickness-factor F  thickness times F and loads times F^3 (the bending\n"
         "                        answer stays; a locking element moves)\n"
         "  --mesh FILE           a Gmsh surface mesh of quadrilaterals or triangles, with\n"
         "                        the supports and loads of the one --benchmark given, and\n"
         "  --thickness H --E E --nu NU  its material\n"
         "  --solver NAME         cholmod or eigen (those in this build)\n"
         "  --output FILE         displacements, rotations, directors and lamina stresses of\n"
         "                        the finest mesh of every case, side by side: .vtu, or\n"
         "                        with Gmsh .msh or .pos\n"
         "  --json                the report as JSON on stdout\n"
         "  --nonlinear           large rotations instead of the course (total Lagrangian\n"
         "                        MITC shells, finite director rotations, Newton), with\n"
         "                        these --benchmark names:\n"
         "                       " + nonlinear + "\n"
         "  --steps N             load steps (default: 20, 8, 10 and 10 for those four)\n"
         "  --max-iterations N    Newton iterations per load step (default 25); a step that\n"
         "                        does not converge is halved up to four times, then the\n"
         "                        run stops with exit status 3\n"
         "  --version, --help\n"
         "\n"
         "Exit status: 0 every check holds, 1 a check fails, 2 bad input, 3 a library,\n"
         "solver or resource failure.\n";
}

}  // namespace shell
