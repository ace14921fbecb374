// Calls from many threads at once on disjoint arrays: element routines
// (every option, face/edge selector and point range, reports answered by
// each thread's own error handler), mapping, surface and constraint
// routines on blocks, all compared bit for bit with a run on one thread.
// Built with the thread sanitizer (the tsan preset), this is also the race
// detector's workload.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "tests/harness.hpp"
#include "tests/mapping_support.hpp"
#include "tests/surface_elements.hpp"
#include "zunvek_elem.h"

namespace {

using namespace zunvek::testing;

// Everything one run of the workload returns, as raw bytes, and how many
// library calls it made.
struct Outputs {
  std::vector<unsigned char> bytes;
  long calls = 0;

  template <typename T>
  void keep(const std::vector<T> &values) {
    // Raw bytes are stricter than comparing numbers: 0.0 and -0.0 count as different, while
    // identical NaNs count as equal.
    const auto *p = reinterpret_cast<const unsigned char *>(values.data());
    bytes.insert(bytes.end(), p, p + values.size() * sizeof(T));
  }
  void keep_int(int v) { keep(std::vector<int>{v}); }
};

void element_sweep(Outputs &run) {
  // The handler is local to the call, so concurrent workloads each record their reports in their
  // own object.
  RecordingHandler handler;
  handler.answer_always(0);  // go on: routines continue, or stop safely
  for (const zunvek::catalogue::Element &e : zunvek::catalogue::elements()) {
    for (int option = 0; option <= 8; ++option) {
      // The range goes one step past both ends, negative values reaching past the edges and
      // positive ones past the faces. An element with 12 edges and 6 faces gets -13 to 7.
      for (int selector = -e.edges - 1; selector <= e.faces + 1; ++selector) {
        // 0 uses the caller's coordinates, 1 and e.points are the ends of the stored range, and
        // e.points + 1 lies outside it.
        for (int point : {0, 1, e.points, e.points + 1, -1}) {
          int iopt = option, iface = selector, ipt = point < 0 ? 0 : point;
          const int ncol = 11, ldres = 3;
          // Point -1 stands for the pyramids' apex.
          std::vector<double> xi = {0.2, 0.15, point < 0 ? 1.0 : 0.3}, wgt = {-1.0};
          // Every call starts from the same fill, so entries a routine leaves alone compare equal
          // between runs and an unexpected write changes the bytes.
          std::vector<double> res(64, -7.0);
          const int status = e.routine(&iopt, &iface, &ncol, &ldres, &ipt, xi.data(),
                                       wgt.data(), res.data(), handler.context());
          ++run.calls;
          run.keep_int(status);
          run.keep_int(ipt);
          run.keep(xi);
          run.keep(wgt);
          run.keep(res);
        }
      }
    }
  }
  // The number of reports is part of the result too, so a lost or additional report in one run
  // counts as a mismatch.
  run.keep_int(static_cast<int>(handler.reports().size()));
}

void mapping_blocks(Outputs &run) {
  for (const ElementTable &t : mapping_tables()) {
    // The seed depends on the node count alone, so each thread builds the same coordinates without
    // sharing a generator.
    std::mt19937 random(11 + t.nnode);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int nel = 33;
    Coordinates coor(nel, t.nnode);
    // Random offsets between -1 and 1 are drawn first, then twice the node positions are added,
    // which gives distorted copies of the element.
    for (double &x : coor.values) x = unit(random);
    for (int e = 1; e <= nel; ++e)
      for (int k = 1; k <= t.nnode; ++k)
        for (int c = 1; c <= t.ndim; ++c) coor.at(e, c, k) += 2.0 * t.node(c, k);
    const Mapped m = map_block(coor, t.ndim, t.nnode, t.dnat, t.shp);
    // map_block is counted as two library calls.
    run.calls += 2;
    run.keep(m.jac);
    run.keep(m.det);
    run.keep(m.dglob);
    run.keep(m.pos);
  }
  // Orders above 3 go to the kernel's inversion, element by element.
  const int nel = 9, ndim = 5;
  std::vector<double> jac(static_cast<std::size_t>(nel) * ndim * ndim), det(nel, -7.0);
  for (std::size_t q = 0; q < jac.size(); ++q) jac[q] = 1.0 / (1.0 + static_cast<double>(q % 7)) + (q % 26 == 0 ? 3.0 : 0.0);
  ebuinj(&nel, &ndim, jac.data(), det.data());
  ++run.calls;
  run.keep(jac);
}

void surface_blocks(Outputs &run) {
  const int ld = 2;
  for (const SurfaceType &type : surface_types()) {
    RandomSurfaces random(23 + static_cast<unsigned>(type.nnode));
    SurfaceBlock b = random.block(type, 21);
    const std::size_t n = static_cast<std::size_t>(b.nel);
    const std::vector<double> dnat = type.derivatives(type.triangle ? 0.2 : 0.3, 0.25);
    std::vector<double> vnor(3 * n), frame(9 * n), itno(9 * n), itrf(9 * n), itri(9 * n),
        vloc(b.coor.size()), vunit(3 * n), vlen(n);
    // The flags start at zero because a routine may only raise them, as the reference forms of
    // itno and itri do; an unset start would make the comparison meaningless.
    std::vector<int> flags_no(n, 0), flags_rf(n, 0), flags_ri(n, 0);
    std::vector<double> shp(static_cast<std::size_t>(b.nnode), 1.0 / b.nnode);
    ebicno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), vnor.data());
    // The order matters: ebimcl reads the frame made here, and ebimno then overwrites it. What is
    // kept at the end is the ebimno frame, while vloc still reflects this one.
    ebimrf(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), frame.data());
    ebimcl(&b.nel, &b.nnode, b.coor.data(), frame.data(), vloc.data());
    ebimno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), frame.data());
    ebitno(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), flags_no.data(), itno.data());
    ebitrf(&b.nel, &ld, &b.nnode, b.coor.data(), dnat.data(), flags_rf.data(), itrf.data());
    // The frames carried onto the geometry turned a little.
    SurfaceBlock moved = b;
    // Adding 0.05 times the first component to the third tilts the surface: a node at x = 1 rises
    // by 0.05. The itrf frames computed above then serve as the reference that ebitri turns.
    for (int i = 0; i < b.nel; ++i)
      for (int j = 0; j < b.nnode; ++j) moved.at(i, 2, j) += 0.05 * moved.at(i, 0, j);
    ebitri(&moved.nel, &ld, &moved.nnode, moved.coor.data(), dnat.data(), flags_ri.data(),
           itrf.data(), itri.data());
    ebib3r(&b.nel, &b.nnode, b.coor.data(), shp.data(), vunit.data(), vlen.data());
    run.calls += 8;
    for (const auto *v : {&vnor, &frame, &itno, &itrf, &itri, &vloc, &vunit, &vlen}) run.keep(*v);
    for (const auto *f : {&flags_no, &flags_rf, &flags_ri}) run.keep(*f);
  }
}

void constraint_sets(Outputs &run) {
  const int npt = 5;
  const std::vector<double> xpt = {0, 0, 1, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0.5, -1, 0.25};
  std::vector<double> cout(18 * (npt - 1), -7.0);
  run.keep_int(ebcstd(&npt, xpt.data(), cout.data()));
  run.keep(cout);

  const int nset = 2, m = npt - 1;
  const std::vector<int> irel = {0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::int64_t> ipat = {0, 2};
  std::vector<double> xs(static_cast<std::size_t>(nset) * 3 * npt), wpt(nset * m, 1.0);
  for (std::size_t q = 0; q < xs.size(); ++q) xs[q] = 0.1 * static_cast<double>(q % 11) - 0.4;
  // ceq starts at zero because the assembly may leave entries unwritten, and all of it goes into
  // the comparison.
  std::vector<double> wnorm(m), tmat(18 * m), wtmat(18 * m), gmat(18 * m), emat(9 * m),
      ceq(36 * npt * nset, 0.0);
  // The equation count and the error code share one vector so that both can be kept with a single
  // call.
  std::vector<int> neqs(2 * nset), scalars = {0, 0};  // neqt, ierr
  run.keep_int(ebkiwi(&nset, &npt, irel.data(), xs.data(), wpt.data(), wnorm.data(),
                      tmat.data(), wtmat.data(), gmat.data(), emat.data(), ipat.data(),
                      &scalars[0], neqs.data(), ceq.data(), &scalars[1]));
  run.calls += 2;
  run.keep(ceq);
  run.keep(gmat);
  run.keep(neqs);
  run.keep(scalars);
}

// The parts run in a fixed order and append to one byte sequence, so two runs can be compared as a
// whole.
Outputs workload() {
  Outputs run;
  element_sweep(run);
  mapping_blocks(run);
  surface_blocks(run);
  constraint_sets(run);
  return run;
}

TEST(Concurrency, ThreadsGetTheBitsOfASingleThread) {
  const Outputs reference = workload();
  // Guards against an empty sweep, which would let the comparison pass without testing anything.
  ASSERT_GT(reference.calls, 1000);

  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  // Works as a start gate: each thread takes one off and yields until the count is zero, so no
  // workload begins before all eight threads are running.
  std::atomic<int> waiting{kThreads};
  // Each thread writes only the slot of its own index, here and in calls, so no lock is needed;
  // the main thread reads them after joining.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<long> calls(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes while the threads run; the rest is
    // captured by reference and outlives them, since they are joined below.
    threads.emplace_back([&, t] {
      // Start together, so that the calls overlap.
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        const Outputs mine = workload();
        calls[t] += mine.calls;
        if (mine.bytes != reference.bytes) ++mismatches[t];
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  long total = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    total += calls[t];
  }
  // Every round must make as many calls as the single run, so the total is 80 times the reference
  // count.
  EXPECT_EQ(total, static_cast<long>(kThreads) * kRounds * reference.calls);
  std::cout << "[ concurrency ] " << kThreads << " threads, " << total
            << " library calls, " << reference.calls << " per workload\n";
}

}  // namespace
