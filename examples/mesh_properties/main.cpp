// zunvek-mesh-properties: measures meshes through the exported routines of
// the element library and checks them against the exact geometry.
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "checks.hpp"
#include "constraint.hpp"
#include "generators.hpp"
#include "input_file.hpp"
#include "options.hpp"
#include "output_file.hpp"
#include "report.hpp"
#include "standard_options.hpp"
#if ZUNVEK_HAVE_GMSH
#include "gmsh_io.hpp"
#include "quality_view.hpp"
#endif

using namespace mesh_properties;

namespace {

constexpr const char *kProgram = "zunvek-mesh-properties";

void add(Report &report, Mesh mesh, int level) {
  MeshResult result = measure(mesh, report.block_size);
  report.runs.push_back({std::move(mesh), std::move(result), level});
}

// The output is refused before any work if it is one of the inputs.
std::unique_ptr<OutputFile> open_quality(const Options &options) {
  std::unique_ptr<OutputFile> quality;
  if (options.quality) {
    std::vector<FileIdentity> inputs;
    for (const std::string &file : options.files)
      if (const auto id = file_identity(file)) inputs.push_back(*id);
    quality = std::make_unique<OutputFile>(*options.quality, inputs);
  }
  return quality;
}

// Every level of the embedded meshes, their convergence and the sector's
// averaging constraint.
void measure_embedded(Report &report, const Options &options) {
  for (int level = 1; level <= options.refine; ++level)
    for (Mesh &mesh : embedded_meshes(level)) add(report, std::move(mesh), level);
  report.convergence = convergence(report.runs);
  report.constraint = sector_constraint();
}

#if ZUNVEK_HAVE_GMSH
// The mesh files and Gmsh's own meshes, then the quality view.
void measure_gmsh_meshes(Report &report, const Options &options, OutputFile *quality) {
  GmshSession gmsh;
  const std::vector<std::string> names = input_names(options.files);
  for (std::size_t f = 0; f < options.files.size(); ++f) {
    Mesh mesh = read_gmsh_file(options.files[f]);
    mesh.name = names[f];
    add(report, std::move(mesh), 0);
  }
  if (options.generate)
    for (Mesh &mesh : generate_gmsh_meshes()) add(report, std::move(mesh), 0);
  if (options.quality) {
    // The embedded meshes at their finest level only.
    std::vector<Measured> shown;
    for (const Measured &m : report.runs)
      if (m.level == 0 || m.level == options.refine) shown.push_back(m);
    write_quality(*quality, shown);
  }
}
#endif

void print_report(const Report &report, const Options &options) {
  if (options.json)
    print_json(std::cout, report);
  else
    print_table(std::cout, report);
  if (options.quality && !options.json)
    std::cout << "\nquality view written to " << *options.quality << "\n";
  // Results that did not reach their file (a full disk behind a
  // redirection) are no results.
  std::cout.flush();
  if (!std::cout) throw OutputError("cannot write the results to standard output");
}

int exit_status(const Report &report) {
  for (const Check &check : report.checks)
    if (!check.ok) return 1;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    // 1. Parse options.
    const Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << usage();
      return 0;
    }
    if (options.version) {
      std::cout << host_common::version_line("zunvek-mesh-properties") << '\n';
      return 0;
    }

    // 2. Refuse what this build lacks.
#if !ZUNVEK_HAVE_GMSH
    if (options.needs_gmsh())
      throw InputError("mesh files, --generate and --quality need Gmsh, and this build has none");
#endif

    // 3. Open the quality view's file, before any work.
    const std::unique_ptr<OutputFile> quality = open_quality(options);

    // 4. Measure the embedded meshes.
    Report report;
    if (options.embedded()) measure_embedded(report, options);

    // 5. Measure the mesh files and Gmsh's meshes; write the quality view.
#if ZUNVEK_HAVE_GMSH
    if (options.needs_gmsh()) measure_gmsh_meshes(report, options, quality.get());
#endif

    // 6. Check the results.
    report.checks = run_checks(report);

    // 7. Report: table or JSON.
    print_report(report, options);

    // 8. Exit status: 1 when a check fails.
    return exit_status(report);
  } catch (const InputError &e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 2;
  } catch (const OutputError &e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 2;
  } catch (const std::bad_alloc &) {
    std::cerr << kProgram << ": out of memory (an allocation failed)\n";
    return 3;
  } catch (const LibraryError &e) {
    std::cerr << kProgram << ": a library routine reported an error: " << e.what << "\n";
    return 3;
  }
}
