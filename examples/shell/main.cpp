#include <cstdio>
#include <string>
#include "nodal_axes.hpp"
#include "obstacle_course.hpp"
#include "shell_system.hpp"
using namespace shell;
int main(int argc, char **argv) {
  const int top = argc > 1 ? std::stoi(argv[1]) : 16;
  for (const Benchmark &b : benchmarks())
    for (const ElementType *type : shell_types()) {
      const TypeData data = type_data(*type);
      for (int n = 4; n <= (b.patch ? 4 : top); n *= 2) {
        Model m = b.build(*type, n);
        Solved s = solve(m, data, "");
        const double v = measured_value(m, s.u);
        std::printf("%-20s %-6s %3d %8zu %12.6g %8.4f  asm %.3f sol %.3f res %.1e", b.name.c_str(),
                    type->name, n, s.equations, v, v / b.reference, s.assembly_seconds, s.solve_seconds,
                    s.residual);
        if (b.patch) std::printf(" patch error %.2e", patch_error(m, s.u, b.exact(m)));
        std::printf("\n");
        std::fflush(stdout);
      }
    }
}
