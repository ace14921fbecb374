// zunvek_bench_paired: the ratios of the mapping road (ebudnx + ebux) to
// what it is measured against, each timed in pairs. This machine's speed
// moves by up to 2x within a run, so a ratio is only trusted when both
// sides run in the same process in alternating short slices (A B B A ...):
// the ratio of every round is formed from two slices a few milliseconds
// apart, and the figure is the median over the rounds.
//
//   speed-up     road against the per-element reference doing the same
//                work in cache (bench/mapping_reference.hpp), element-points
//   compute      road flops (bench/mapping_rules.hpp) against the peak
//                multiply-and-add rate of the widest registers the CPU
//                has (bench/machine_limits.hpp); the bounds of both widths
//                it has against each other, once
//   bandwidth    road streaming a mesh of 100 000 elements at one point in
//                blocks, bytes read and written once, against the triad's
//                24 bytes per entry (neither counts write-allocate reads)
//   power-of-two road at 2^k elements against 2^k + 8, element-points
//   host-like    the road as a host drives it over a curved mesh
//                (bench/host_loop.hpp): per block the gather from the node
//                array, per point the tables, ebudnx and ebux; the tuned
//                loop against the plain one and against the road alone,
//                and each at 2^k elements against 2^k + 8, element-points
//
// One JSON object per line on standard output, one per figure:
//   {"target": 1, "figure": "...", "value": v, "goal": g, "a": ..., "b": ...,
//    "rate_a": ..., "rate_b": ..., "best": ..., "unit": ...}
// value is the median ratio, rate_a and rate_b the median rates, best the
// best rate of a over the best of b (on a machine shared with other work,
// the rounds that nothing disturbed).
// Before timing, the road's determinants and positions are checked against
// the reference's, and the two host-like loops against each other (the
// same bits); a disagreement ends the run with status 1.
//
//   zunvek_bench_paired [--rounds 15] [--slice-ms 20] [--only hex20|tet10]
//                       [--target 1|2|3|4] [--tuning gt]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/host_loop.hpp"
#include "bench/machine_limits.hpp"
#include "bench/mapping_reference.hpp"
#include "bench/mapping_rules.hpp"
#include "zunvek_elem.h"
#include "bench/median.hpp"

namespace {

using namespace zunvek::bench;
using Clock = std::chrono::steady_clock;

struct Workload {
  std::string name;
  std::function<void()> run;
  double work;  // units (element-points, flops or bytes) per run
};

struct Options {
  int rounds = 15;
  double slice = 0.020;  // seconds
  std::string only;
  int target = 0;  // all
  HostTuning tuning{true, true};  // the tuned host-like loop
};

double seconds_of(const Workload &w, long reps) {
  const auto start = Clock::now();
  for (long r = 0; r < reps; ++r) w.run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs per slice: enough for the slice length (at least one).
long reps_for(const Workload &w, double slice) {
  w.run();  // warm the caches and the branch predictors
  long reps = 1;
  double t = seconds_of(w, reps);
  while (t < slice / 4 && reps < (1L << 30)) {
    reps *= 2;
    t = seconds_of(w, reps);
  }
  return std::max(1L, static_cast<long>(reps * (slice / std::max(t, 1e-9))));
}

struct Paired {
  double ratio, rate_a, rate_b;
  double best;  // the best rate of a over the best of b
};

// Median over the rounds of rate(a) / rate(b), each round's two slices
// adjacent, the order swapped from round to round.
Paired paired(const Workload &a, const Workload &b, const Options &o) {
  const long reps_a = o.slice > 0 ? reps_for(a, o.slice) : 1;
  const long reps_b = o.slice > 0 ? reps_for(b, o.slice) : 1;
  std::vector<double> ratios, rates_a, rates_b;
  for (int r = 0; r < o.rounds; ++r) {
    double ta, tb;
    if (r % 2 == 0) {
      ta = seconds_of(a, reps_a);
      tb = seconds_of(b, reps_b);
    } else {
      tb = seconds_of(b, reps_b);
      ta = seconds_of(a, reps_a);
    }
    const double ra = reps_a * a.work / ta, rb = reps_b * b.work / tb;
    rates_a.push_back(ra);
    rates_b.push_back(rb);
    ratios.push_back(ra / rb);
  }
  return {median(ratios), median(rates_a), median(rates_b),
          *std::max_element(rates_a.begin(), rates_a.end()) /
              *std::max_element(rates_b.begin(), rates_b.end())};
}

void emit(int target, const std::string &figure, double value, double goal, const Workload &a,
          const Workload &b, const Paired &p, const char *unit) {
  std::printf(
      "{\"target\": %d, \"figure\": \"%s\", \"value\": %.4f, \"goal\": %.2f, \"a\": \"%s\", "
      "\"b\": \"%s\", \"rate_a\": %.6g, \"rate_b\": %.6g, \"best\": %.4f, \"unit\": \"%s\"}\n",
      target, figure.c_str(), value, goal, a.name.c_str(), b.name.c_str(), p.rate_a, p.rate_b,
      p.best, unit);
  std::fflush(stdout);
}

// One block at every point of the rule, ebudnx then ebux at each.
struct InCache {
  const Rule &r;
  int nel, ndim, nnode;
  BlockArrays b;
  InCache(const Rule &rule_, int nel_)
      : r(rule_), nel(nel_), ndim(rule_.ndim), nnode(rule_.nnode), b(rule_, nel_) {}
  void run() {
    for (const Table &t : r.points) {
      ebudnx(&nel, &ndim, &nnode, &nnode, b.coor.data(), t.dnat.data(), b.dglob.data(),
             b.jac.data(), b.det.data());
      ebux(&nel, &nnode, b.coor.data(), t.shp.data(), b.pos.data());
    }
  }
  double bytes() const {
    return 8.0 * (b.coor.size() + b.dglob.size() + b.jac.size() + b.det.size() + b.pos.size());
  }
};

struct Reference {
  const Rule &r;
  std::vector<ElementRecord> elements;
  Reference(const Rule &rule_, int nel) : r(rule_), elements(static_cast<std::size_t>(nel)) {
    const std::vector<double> coor = distorted_coordinates(r.points[0], nel);
    for (int e = 0; e < nel; ++e)
      for (int k = 0; k < r.nnode; ++k)
        for (int c = 0; c < 3; ++c)
          elements[e].coor[k][c] =
              coor[e + static_cast<std::size_t>(c) * nel + static_cast<std::size_t>(k) * 3 * nel];
  }
  void run() {
    for (const Table &t : r.points)
      for (ElementRecord &element : elements) reference_element(element, t);
    __asm__ volatile("" : : "r"(elements.data()) : "memory");
  }
};

constexpr int kMeshElements = 100000;

// The mesh in blocks of nel at one point; every block's outputs in
// mesh-sized arrays.
struct Streaming {
  const Rule &r;
  int nel, ndim, nnode, blocks;
  std::size_t mesh;
  Array coor, dglob, jac, det, pos;
  Streaming(const Rule &rule_, int nel_)
      : r(rule_), nel(nel_), ndim(rule_.ndim), nnode(rule_.nnode),
        blocks((kMeshElements + nel_ - 1) / nel_),
        mesh(static_cast<std::size_t>(blocks) * nel_),
        coor(mesh * 3 * nnode), dglob(mesh * ndim * nnode), jac(mesh * ndim * ndim), det(mesh),
        pos(mesh * 3) {
    const std::vector<double> one = distorted_coordinates(r.points[0], nel);
    for (int b = 0; b < blocks; ++b)
      for (std::size_t q = 0; q < one.size(); ++q) coor[b * one.size() + q] = one[q] + 0.001 * b;
  }
  void run() {
    const Table &t = r.points[0];
    for (int b = 0; b < blocks; ++b) {
      const std::size_t e0 = static_cast<std::size_t>(b) * nel;
      ebudnx(&nel, &ndim, &nnode, &nnode, coor.data() + e0 * 3 * nnode, t.dnat.data(),
             dglob.data() + e0 * ndim * nnode, jac.data() + e0 * ndim * ndim, det.data() + e0);
      ebux(&nel, &nnode, coor.data() + e0 * 3 * nnode, t.shp.data(), pos.data() + e0 * 3);
    }
  }
  // Inputs read and outputs written, once each.
  double bytes() const {
    return 8.0 * static_cast<double>(mesh) * (3 * nnode + ndim * nnode + ndim * ndim + 1 + 3);
  }
};

// The road's determinants and positions at the rule's last point against
// the reference's (both ran the whole rule once).
bool agrees(InCache &road, Reference &ref) {
  road.run();
  ref.run();
  for (int e = 0; e < road.nel; ++e) {
    const ElementRecord &r = ref.elements[e];
    const double det = road.b.det[e];
    if (!(std::fabs(det - r.det) <= 1e-12 * std::fabs(r.det))) return false;
    for (int c = 0; c < 3; ++c) {
      const double p = road.b.pos[e + static_cast<std::size_t>(c) * road.nel];
      if (!(std::fabs(p - r.pos[c]) <= 1e-12 * (1.0 + std::fabs(r.pos[c])))) return false;
    }
  }
  return true;
}

// The two host-like loops give the same bits (the last block, last point)
// and every element of the mesh a positive determinant.
bool hosts_agree(HostLoop &plain, HostLoop &tuned) {
  plain.run();
  tuned.run();
  const std::size_t nel = static_cast<std::size_t>(plain.b.nel), n = nel * 3 * plain.nnode;
  for (std::size_t e = 0; e < nel; ++e)
    if (!(plain.a.det[e] > 0.0)) return false;
  return std::memcmp(plain.a.dglob, tuned.a.dglob, n * sizeof(double)) == 0 &&
         std::memcmp(plain.a.pos, tuned.a.pos, 3 * nel * sizeof(double)) == 0 &&
         std::memcmp(plain.a.det, tuned.a.det, nel * sizeof(double)) == 0 &&
         plain.volume == tuned.volume;
}

std::size_t level2_bytes() {
#if defined(_SC_LEVEL2_CACHE_SIZE)
  const long size = sysconf(_SC_LEVEL2_CACHE_SIZE);
  if (size > 0) return static_cast<std::size_t>(size);
#endif
  return std::size_t{1} << 20;
}

// The compute bound of one register width.
Workload peak_of(const char *name, double (*chains)(long), int lanes) {
  constexpr long kSteps = 1 << 16;
  return {name,
          [chains] {
            volatile double sink = chains(kSteps);
            (void)sink;
          },
          chain_flops(kSteps, lanes)};
}

int run(const Options &o) {
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
  const Workload baseline_peak = peak_of("peak_mul_add/baseline", chains_baseline, 2);
  const Workload avx2_peak =
      avx2 ? peak_of("peak_mul_add/avx2", chains_avx2, 4) : baseline_peak;
  // The road is measured against the widest bound.
  const Workload peak = avx512 ? peak_of("peak_mul_add/avx512", chains_avx512, 8) : avx2_peak;
  if (avx2 && (o.target == 0 || o.target == 1)) {
    // Both widths the CPU has: the wider bound against the narrower.
    const Workload &narrower = avx512 ? avx2_peak : baseline_peak;
    const Paired widths = paired(peak, narrower, o);
    emit(1, peak.name + " against " + narrower.name, widths.ratio, 0.0, peak, narrower, widths,
         "flop/s");
  }
  Triad triad;
  const Workload triad_work{"triad", [&triad] {
                              triad.run();
                              __asm__ volatile("" : : "r"(triad.a.data()) : "memory");
                            },
                            triad.bytes()};
  const std::size_t l2 = level2_bytes();

  for (const auto &[kind, name] : {std::pair<int, const char *>{kHex20, "hex20"}, {kTet10, "tet10"}}) {
    if (!o.only.empty() && o.only != name) continue;
    const Rule &r = rule(kind);
    const double points = static_cast<double>(r.points.size());
    const double flops = flops_per_element_point(r.ndim, r.nnode);
    // Of the 512-bit bound where there is one, else of the 256-bit one.
    const double bound_in_l2 = avx512 ? 0.6 : kind == kHex20 ? 0.70 : 0.65;
    for (int nel : {64, 72, 128, 136, 256, 264, 512, 520, 1024, 1032}) {
      if (o.target != 0 && o.target != 1) break;
      InCache road(r, nel);
      Reference ref(r, nel);
      if (!agrees(road, ref)) {
        std::fprintf(stderr, "%s nel %d: reference and block routines disagree\n", name, nel);
        return 1;
      }
      const std::string size = std::string(name) + "/" + std::to_string(nel);
      const Workload road_points{"road/" + size, [&road] { road.run(); }, nel * points};
      const Workload ref_points{"reference/" + size, [&ref] { ref.run(); }, nel * points};
      const Workload road_flops{"road/" + size, [&road] { road.run(); }, nel * points * flops};
      const Paired speed = paired(road_points, ref_points, o);
      emit(1, size + " in cache: x reference", speed.ratio, nel <= 520 ? 8.0 : 0.0, road_points,
           ref_points, speed, "element-points/s");
      const Paired compute = paired(road_flops, peak, o);
      const bool fits = road.bytes() <= static_cast<double>(l2);
      emit(1, size + " in cache: of compute bound" + (fits ? " (fits in L2)" : ""), compute.ratio,
           fits ? bound_in_l2 : 0.5, road_flops, peak, compute, "flop/s");
    }
    for (int nel : {64, 128, 256, 512, 1024}) {
      if (o.target != 0 && o.target != 3) break;
      InCache power(r, nel), above(r, nel + 8);
      const std::string size = std::string(name) + "/" + std::to_string(nel);
      const Workload a{"road/" + size, [&power] { power.run(); }, nel * points};
      const Workload b{"road/" + std::string(name) + "/" + std::to_string(nel + 8),
                       [&above] { above.run(); }, (nel + 8) * points};
      const Paired p = paired(a, b, o);
      emit(3, size + " against " + std::to_string(nel + 8), p.ratio, 0.85, a, b, p,
           "element-points/s");
    }
    const HostMesh mesh(kind, 16);
    constexpr int kHostSizes[] = {64, 72, 128, 136, 256, 264, 512, 520, 1024, 1032};
    for (int nel : kHostSizes) {
      if (o.target != 0 && o.target != 4) break;
      HostLoop plain(mesh, kind, nel, HostTuning{}), tuned(mesh, kind, nel, o.tuning);
      if (!hosts_agree(plain, tuned)) {
        std::fprintf(stderr, "%s nel %d: the host-like loops disagree\n", name, nel);
        return 1;
      }
      const std::string size = std::string(name) + "/" + std::to_string(nel);
      const double work = plain.b.elements() * points;
      const Workload a{"host-tuned/" + size, [&tuned] { tuned.run(); }, work};
      const Workload b{"host-plain/" + size, [&plain] { plain.run(); }, work};
      const Paired p = paired(a, b, o);
      emit(4, size + " host-like loop: tuned x plain", p.ratio, 1.3, a, b, p, "element-points/s");
      // What is left of the host's own work: the tuned loop against the
      // road alone on one block in cache (no gather, no tables).
      InCache road(r, nel);
      const Workload c{"road/" + size, [&road] { road.run(); }, nel * points};
      const Paired q = paired(a, c, o);
      emit(4, size + " host-like loop: tuned of the road alone", q.ratio, 0.0, a, c, q,
           "element-points/s");
    }
    for (std::size_t s = 0; s + 1 < std::size(kHostSizes); s += 2) {
      if (o.target != 0 && o.target != 4) break;
      const int nel = kHostSizes[s], above = kHostSizes[s + 1];
      for (const bool tuned : {false, true}) {
        const HostTuning t = tuned ? o.tuning : HostTuning{};
        HostLoop power(mesh, kind, nel, t), next(mesh, kind, above, t);
        const std::string which = tuned ? "host-tuned/" : "host-plain/";
        const Workload a{which + name + "/" + std::to_string(nel), [&power] { power.run(); },
                         power.b.elements() * points};
        const Workload b{which + name + "/" + std::to_string(above), [&next] { next.run(); },
                         next.b.elements() * points};
        const Paired p = paired(a, b, o);
        emit(4, std::string(name) + "/" + std::to_string(nel) + " host-like loop (" +
                    (tuned ? "tuned" : "plain") + ") against " + std::to_string(above),
             p.ratio, tuned ? 0.85 : 0.0, a, b, p, "element-points/s");
      }
    }
    for (int nel : {64, 256}) {
      if (o.target != 0 && o.target != 2) break;
      Streaming s(r, nel);
      const std::string size = std::string(name) + "/" + std::to_string(nel);
      const Workload a{"streaming/" + size, [&s] { s.run(); }, s.bytes()};
      const Paired p = paired(a, triad_work, o);
      emit(2, size + " streaming: of bandwidth bound", p.ratio, 0.65, a, triad_work, p, "bytes/s");
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--slice-ms" && i + 1 < argc) {
      o.slice = std::max(0.0, std::atof(argv[++i]) / 1000.0);
    } else if (arg == "--only" && i + 1 < argc) {
      o.only = argv[++i];
    } else if (arg == "--target" && i + 1 < argc) {
      o.target = std::atoi(argv[++i]);
    } else if (arg == "--tuning" && i + 1 < argc) {
      // Letters of the tuned host's changes: g node gather, t tables
      // once (default gt).
      const std::string t = argv[++i];
      o.tuning = HostTuning{t.find('g') != std::string::npos, t.find('t') != std::string::npos};
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--slice-ms MS] [--only hex20|tet10] [--target 1|2|3|4] [--tuning gt]\n", argv[0]);
      return 2;
    }
  }
  return run(o);
}
