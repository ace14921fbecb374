/*
 * Turns the command line into Options and estimates the memory of a refinement level, so that a
 * run too large for the machine is refused with a message. Arguments are first taken one by one;
 * the combinations are checked only afterwards, because options may come in any order. The serial
 * solve's memory is checked at the end of parsing, while a PETSc run needs a later call of
 * check_size, once the rank counts are known. Bad input is reported by throwing InputError.
 */
#include "options.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "element_types.hpp"
#include "input_error.hpp"
#include "memory_limit.hpp"
#include "standard_options.hpp"
#include "generators.hpp"

namespace elasticity {
namespace {


// The whole text must be a number: "12x" stops the conversion at x and is refused. Empty text
// needs its own test, because the end pointer then already stands at the terminator. "nan", "inf"
// and an overflowing "1e400" convert but fail the finite test, so callers can compare the result
// without caring for NaN.
double number(const std::string &option, const std::string &text) {
  char *end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    throw InputError(option + " needs a finite number, not '" + text + "'");
  return v;
}

// Decimal units, with one decimal below 10 GB: 2.5e9 bytes give "2.5 GB", 1.2e10 give "12 GB".
std::string gigabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, bytes < 1e10 ? "%.1f GB" : "%.0f GB", bytes / 1e9);
  return text;
}

// Accepts 1 to 1000; tighter limits are left to the caller. A number too long for a long is
// clamped by strtol to its extreme value and so fails the range too, and the cast to int loses
// nothing.
int integer(const std::string &option, const std::string &text) {
  char *end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 1 || v > 1000)
    throw InputError(option + " needs a positive whole number, not '" + text + "'");
  return static_cast<int>(v);
}

// The 20-node hexahedra and 10-node tetrahedra carry the most nodes, on
// the half-cell grid: (4n + 1)(8n + 1)(2n + 1) with n = 2^(level - 1).
double largest_dofs(int level) {
  // Level 1 has n = 1, so 5 * 9 * 3 = 135 grid points and 405 dofs; level 2 has 9 * 17 * 5 = 765
  // points and 2295 dofs.
  const double n = std::ldexp(1.0, level - 1);
  return 3.0 * (4 * n + 1) * (8 * n + 1) * (2 * n + 1);
}

}  // namespace

double estimated_bytes(int level) {
  // The CHOLMOD factor was measured at 13 to 17 N^(4/3) nonzeros for N
  // dofs; twice that allows for its supernodal storage.
  const double dofs = largest_dofs(level);
  // 30 factor entries of 8 bytes per N^(4/3), plus 2000 bytes per dof for the rest. One level more
  // multiplies the dofs by nearly 8 and the factor's share by nearly 16, so the factor soon
  // dominates: level 7, with 51 million dofs, comes to about 4.6 TB.
  return 8.0 * 30.0 * std::pow(dofs, 4.0 / 3.0) + 2000.0 * dofs;
}

// Only two slabs are generated, however many the level has, so the count stays cheap on fine
// levels. For example, if two slabs had 45 nodes, 15 of them new in the second, the face would
// have 45 - 30 = 15, and 8 slabs 15 + 8 * 15 = 135 nodes or 405 dofs.
double sector_dofs(const host_common::ElementType &type, int level) {
  // The nodes of the first two slabs of the angle: the face at angle 0
  // and two slabs' worth beyond it; every further slab adds as many.
  const std::size_t slab = host_common::sector_slab_cells(level);
  const std::size_t slabs = host_common::sector_cell_count(level) / slab;
  const host_common::SectorPart two = host_common::sector_part(type, level, 0, 2 * slab);
  // Nodes on the face between the slabs belong to a cell of the first slab already and are not
  // counted again. This relies on the cells being numbered slab by slab.
  const double second = static_cast<double>(std::count_if(
      two.first_cell.begin(), two.first_cell.end(), [&](std::size_t c) { return c >= slab; }));
  const double face = static_cast<double>(two.first_cell.size()) - 2.0 * second;
  return 3.0 * (face + second * static_cast<double>(slabs));
}

double estimated_rank_bytes(const host_common::ElementType &type, int level, int ranks) {
  // Peak resident memory per rank under PETSc (CG, smoothed-aggregation
  // GAMG), measured at level 5 (20-node hexahedra and 10-node tetrahedra)
  // on 1, 2, 4 and 8 ranks: over what a rank holds before any mesh (MPI,
  // PETSc and the library, kPetscBaseBytes) at most 2.8 KB per dof of
  // its part alone and 3.0 KB on several ranks (3.1 at level 6 of
  // ebhe20 on 8), where GAMG's parallel setup (hypre's triple products)
  // dominates; 3.2 KB allows for that.
  const double per_dof = ranks > 1 ? kPetscBytesPerDof : kPetscBytesPerDofAlone;
  // Assumes the dofs are shared evenly. A million dofs on 4 ranks give 150 MB + 3200 * 250000
  // bytes = 950 MB per rank, and 2950 MB on one rank alone.
  return kPetscBaseBytes + per_dof * sector_dofs(type, level) / std::max(ranks, 1);
}

void check_size(const Options &o, int ranks, int ranks_here) {
  check_size(o, ranks, ranks_here, memory_limit());
}

void check_size(const Options &o, int ranks, int ranks_here, const MemoryLimit &memory) {
  // Mesh files, generated meshes and models have no estimate here, and the serial solve was
  // already checked in parse_options.
  if (!o.embedded() || !o.petsc) return;
  double rank = 0.0;
  // The largest of the chosen types decides; their estimates are not added up. An empty list
  // stands for all the solids.
  for (const host_common::ElementType &t : host_common::element_types())
    if (t.dim == 3 && (o.types.empty() || std::find(o.types.begin(), o.types.end(), t.name) != o.types.end()))
      rank = std::max(rank, estimated_rank_bytes(t, o.refine, ranks));
  const std::string each = ranks == 1 ? std::string(" under PETSc")
                                      : " on each of " + std::to_string(ranks) + " ranks";
  const std::string needs = "level " + std::to_string(o.refine) + " needs about " + gigabytes(rank) + each;
  // A limit that is not positive is not applied. The ranks on this machine are added up first: 4
  // ranks of 3 GB exceed a shared 10 GB even where each would fit its own limit of 4 GB.
  if (memory.shared_bytes > 0.0 && rank * ranks_here > memory.shared_bytes)
    throw InputError(needs +
                     (ranks_here > 1 ? ", " + gigabytes(rank * ranks_here) + " for the " +
                                           std::to_string(ranks_here) + " on this machine"
                                     : std::string()) +
                     ", more than " + memory.shared_source + " " + gigabytes(memory.shared_bytes));
  if (memory.bytes > 0.0 && rank > memory.bytes)
    throw InputError(needs + ", more than " + memory.source + " " + gigabytes(memory.bytes));
}

// A single-valued option given twice keeps its last value, while --type, --set and file names
// accumulate in the order given.
Options parse_options(const std::vector<std::string> &args) {
  Options o;
  std::string embedded_only;  // the first option given that only they take
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // Takes the next argument whatever it looks like, so that "--nu -0.2" works, and moves i past
    // it. Call it once per option; the reference a still names the option afterwards.
    auto value = [&]() -> const std::string & {
      if (i + 1 >= args.size()) throw InputError(a + " needs a value");
      return args[++i];
    };
    // The rest goes to PETSc unread, so its options cannot clash with the host's.
    if (a == "--") {
      o.petsc_args.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (const auto shared = host_common::standard_option(a);
               shared != host_common::StandardOption::none) {
      (shared == host_common::StandardOption::help ? o.help : o.version) = true;
    } else if (a == "--refine") {
      if (embedded_only.empty()) embedded_only = a;
      o.refine = integer(a, value());
      o.refine_given = true;
    } else if (a == "--first-level") {
      if (embedded_only.empty()) embedded_only = a;
      o.first_level = integer(a, value());
    } else if (a == "--E") {
      o.material.E = number(a, value());
      if (!(o.material.E > 0.0)) throw InputError("--E must be positive");
      // The displacements are about pressure / E and the errors sum their
      // squares: beyond these bounds they overflow or vanish.
      if (!(o.material.E >= kSmallestModulus && o.material.E <= kLargestModulus))
        throw InputError("--E must lie between 1e-100 and 1e100: the displacements (about 1 / E) "
                         "and their squares must stay within double precision");
    } else if (a == "--nu") {
      // The elastic constants divide by 1 + nu and 1 - 2 nu, which vanish at the two excluded
      // ends.
      o.material.nu = number(a, value());
      if (!(o.material.nu > -1.0 && o.material.nu < 0.5))
        throw InputError("--nu must lie between -1 and 0.5 (both excluded)");
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--generate") {
      o.generate = true;
    } else if (a == "--petsc") {
      o.petsc = true;
    } else if (a == "--solver") {
      o.solver = value();
      if (o.solver != "cholmod" && o.solver != "eigen")
        throw InputError("--solver is cholmod or eigen, not '" + o.solver + "'");
    } else if (a == "--type") {
      if (embedded_only.empty()) embedded_only = a;
      const std::string &t = value();
      const host_common::ElementType *type = host_common::find_element_type(t);
      if (!type || type->dim != 3) throw InputError("--type needs a solid routine (ebhe8 ... ebpy13), not '" + t + "'");
      o.types.push_back(t);
    } else if (a == "--order") {
      // The smallest value accepted is 1, which leaves 0 free to mean that no order was given.
      o.order = integer(a, value());
      if (o.order > 2) throw InputError("--order is 1 or 2, not " + std::to_string(o.order));
    } else if (a == "--set") {
      const std::string &v = value();
      // Split at the first equals sign: "R=2.5" gives R and 2.5, while "R=a=3" leaves "a=3", which
      // number refuses.
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        throw InputError("--set needs NAME=VALUE, not '" + v + "'");
      o.constants.emplace_back(v.substr(0, eq), number(a, v.substr(eq + 1)));
    } else if (a == "--problem") {
      o.problem = value();
      if (o.problem->empty()) throw InputError("--problem needs a file name");
    } else if (a == "--output") {
      o.output = value();
      if (o.output->empty()) throw InputError("--output needs a file name");
    } else if (!a.empty() && a[0] == '-') {
      // A negative value of an option does not come here, as value() has already consumed it.
      throw InputError("unknown option '" + a + "' (see --help)");
    } else {
      o.files.push_back(a);
    }
  }
  // A model's levels are Gmsh's refinements of it: --refine applies there.
  if (!embedded_only.empty() && !o.embedded() && !(o.model() && embedded_only == "--refine"))
    throw InputError(embedded_only +
                     " applies to the embedded meshes, not to mesh files or --generate");
  // Also met when only --first-level is given: 4 is beyond the default --refine of 3.
  if (o.first_level > o.refine)
    throw InputError("--first-level " + std::to_string(o.first_level) + " is beyond --refine " +
                     std::to_string(o.refine));
  // The check of the embedded-only options looks at the first one alone. With --refine first, a
  // --type or a --first-level above 1 that follows would pass it for a model and is caught here.
  if (o.model() && (o.files.size() != 1 || o.generate || !o.types.empty() || o.first_level != 1))
    throw InputError("--problem goes with one model file (.msh or .geo), without --generate, "
                     "--type and --first-level");
  if ((o.order > 0 || !o.constants.empty()) && !o.model())
    throw InputError("--order and --set go with --problem (a model)");
  // Embedded meshes have the same bound below, and for other mesh files --refine was refused
  // above.
  if (o.model() && o.refine > kMaxRefine)
    throw InputError("--refine " + std::to_string(o.refine) + " is beyond the largest level " +
                     std::to_string(kMaxRefine));
  if (!o.petsc_args.empty() && !o.petsc)
    throw InputError("options after -- are PETSc's and need --petsc");
  if (o.embedded()) {
    if (o.refine > kMaxRefine)
      throw InputError("--refine " + std::to_string(o.refine) + " is beyond the largest level " +
                       std::to_string(kMaxRefine));
    // The solver's size check: here for the serial solve, once the ranks
    // are known for PETSc.
    if (!o.petsc) {
      const MemoryLimit memory = memory_limit();
      // The estimate is that of the largest type, even if --type chose a smaller one. A limit that
      // is not positive is not applied.
      if (memory.bytes > 0.0 && estimated_bytes(o.refine) > memory.bytes)
        throw InputError("level " + std::to_string(o.refine) + " needs about " +
                         gigabytes(estimated_bytes(o.refine)) + ", more than " + memory.source +
                         " " + gigabytes(memory.bytes));
    }
  }
  return o;
}

// The defaults and bounds are plain text here and have to be kept in step with Options and the
// checks in parse_options. Adjacent literals join across the #if, so only the formats of this
// build are listed.
std::string usage() {
  return "usage: zunvek-elasticity [options] [mesh.msh ...]\n"
         "       zunvek-elasticity MODEL.msh|MODEL.geo --problem FILE [--refine N] [options]\n"
         "Linear elasticity of a thick-walled cylinder sector (radii 1 to 2, a quarter\n"
         "turn, height 1) under internal pressure 1, with open and with closed ends,\n"
         "assembled through the element library and checked against the exact field.\n"
         "  --refine N        levels 1..N of the embedded meshes (default 3)\n"
         "  --first-level L   start at level L (default 1)\n"
         "  --type NAME       only this solid type (repeatable), e.g. ebhe20\n"
         "  --E VALUE         Young's modulus, 1e-100 to 1e100 (default 1000)\n"
         "  --nu VALUE        Poisson's ratio, in (-1, 0.5) (default 0.3)\n"
         "  --solver NAME     serial sparse Cholesky: cholmod (default) or eigen\n"
         "  --petsc           solve with PETSc (CG, algebraic multigrid) on the MPI\n"
         "                    ranks of mpirun; options after -- go to PETSc\n"
         "  --json            machine-readable results on stdout\n"
         "  --output FILE     the fields of the finest level of every element type\n"
         "                    and mesh file solved, all in one file, side by side\n"
         "                    along x in the order of the results (the first in\n"
         "                    place): displacement_open and displacement_closed at\n"
         "                    the nodes; stress_open and stress_closed per element,\n"
         "                    the mean of the stress at the points of the element's\n"
         "                    integration rule (its stiffness rule). FILE ends in\n"
#if ZUNVEK_HAVE_GMSH
         "                    .vtu (ParaView), .msh (Gmsh, one physical group per\n"
         "                    type and mesh) or .pos (Gmsh's post-processing views);\n"
         "                    .pvtu (ParaView) writes a piece per MPI rank beside it\n"
#else
         "                    .vtu (ParaView; .msh and .pos need the build with Gmsh);\n"
         "                    .pvtu (ParaView) writes a piece per MPI rank beside it\n"
#endif
         "  --generate        unstructured tetrahedra (first and second order) by Gmsh\n"
         "  mesh.msh          a Gmsh mesh of the same sector; nodes that no solid\n"
         "                    element uses are left out, with a note\n"
         "  --problem FILE    solve the model's own problem: supports, loads and\n"
         "                    materials from its physical groups by name and from\n"
         "                    FILE (lines 'GROUP: CONDITIONS'); --refine N solves\n"
         "                    levels 1..N of Gmsh's uniform refinement; --output\n"
         "                    writes .msh, .pos, .vtu or .pvtu (displacement,\n"
         "                    reaction, stress, von_mises)\n"
         "  --order N         the model meshed at element order N (1, or 2: 20-node\n"
         "                    hexahedra, 15-node wedges, 13-node pyramids, 10-node\n"
         "                    tetrahedra)\n"
         "  --set NAME=VALUE  a .geo model's constant (DefineConstant) NAME\n" +
         host_common::standard_usage(20) +
         "--refine, --first-level and --type apply to the embedded meshes only and are\n"
         "refused with mesh files or --generate (--refine also to a --problem model).\n"
         "A level whose estimated memory exceeds the machine's, the address-space limit\n"
         "or the control group's limit is refused. A solve that leaves a residual (direct:\n"
         "backward error above 1e-10; PETSc: above 1e-6 of the load's) is a failure.\n"
         "Exit status: 0 checks hold, 1 a check fails, 2 bad input, 3 a library or\n"
         "solver failure, out of memory, or a model that its supports do not hold\n"
         "(\"not supported\").\n";
}

}  // namespace elasticity
