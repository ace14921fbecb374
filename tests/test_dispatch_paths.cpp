// Every instruction-set path of the dispatched routines gives the same
// bits. The probe (dispatch_probe.cpp) runs as the dynamic linker binds
// the routines on this CPU, with AVX-512 masked through the C library's
// hardware-capability tunable (the AVX2 path), and with AVX2 masked (the
// baseline path). Each pair of runs on different paths must bind every
// dispatched routine to different code and report identical hashes of
// every output; within each run a block gives what its elements give one
// at a time. A path the CPU lacks is skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ProbeRun {
  bool avx2 = false;
  bool avx512 = false;
  std::map<std::string, std::string> entries;  // routine -> library+offset
  std::map<std::string, std::string> cases;    // case -> hash
};

ProbeRun run_probe(const std::string &environment) {
  ProbeRun run;
  const std::string command = environment + " '" ZUNVEK_DISPATCH_PROBE_FILE "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::istringstream line(buffer);
    std::string kind, key, value;
    line >> kind >> key >> value;
    if (kind == "avx2") run.avx2 = key == "1";
    if (kind == "avx512") run.avx512 = key == "1";
    if (kind == "entry") run.entries[key] = value;
    if (kind == "case") run.cases[key] = value;
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return run;
}

const char *const kMaskAvx2 = "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2";
const char *const kMaskAvx512 = "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F";

// Two runs on different paths: different code bound for every dispatched
// routine, and the same bits from it.
void expect_same_bits_from_other_code(const ProbeRun &one, const ProbeRun &other) {
  ASSERT_EQ(one.entries.size(), 13u);
  for (const auto &[routine, where] : one.entries) {
    EXPECT_NE(where, "missing") << routine;
    EXPECT_NE(other.entries.at(routine), where) << routine << " has the same code on both paths";
  }
  EXPECT_EQ(other.cases.size(), one.cases.size());
  int differing = 0;
  for (const auto &[name, hash] : one.cases) {
    const auto found = other.cases.find(name);
    if (found == other.cases.end() || found->second != hash) {
      ++differing;
      ADD_FAILURE() << "paths differ in " << name;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(DispatchPaths, Avx2AndBaselineGiveTheSameBits) {
  const ProbeRun native = run_probe("");
  ASSERT_FALSE(native.cases.empty()) << "the probe printed nothing";
  if (!native.avx2) GTEST_SKIP() << "no AVX2 here: only the baseline path can run";
  const ProbeRun avx2 = run_probe(kMaskAvx512);
  ASSERT_TRUE(avx2.avx2);
  ASSERT_FALSE(avx2.avx512) << "masking AVX-512 did not take effect";
  const ProbeRun baseline = run_probe(kMaskAvx2);
  ASSERT_FALSE(baseline.avx2) << "masking AVX2 did not take effect";
  expect_same_bits_from_other_code(avx2, baseline);
}

TEST(DispatchPaths, Avx512AndAvx2GiveTheSameBits) {
  const ProbeRun native = run_probe("");
  ASSERT_FALSE(native.cases.empty()) << "the probe printed nothing";
  if (!native.avx512) GTEST_SKIP() << "no AVX-512 (F, DQ, VL) here: its path cannot run";
  const ProbeRun avx2 = run_probe(kMaskAvx512);
  ASSERT_TRUE(avx2.avx2);
  ASSERT_FALSE(avx2.avx512) << "masking AVX-512 did not take effect";
  expect_same_bits_from_other_code(native, avx2);
}

TEST(DispatchPaths, BlocksGiveTheirElementsBitsOnEveryPath) {
  for (const char *environment : {"", kMaskAvx512, kMaskAvx2}) {
    SCOPED_TRACE(*environment ? environment : "as bound on this CPU");
    const ProbeRun run = run_probe(environment);
    int compared = 0;
    for (const auto &[name, hash] : run.cases) {
      if (name.rfind("mapping/", 0) != 0 || name.size() < 6 ||
          name.compare(name.size() - 6, 6, "/alone") == 0)
        continue;
      EXPECT_EQ(run.cases.at(name + "/alone"), hash) << name;
      ++compared;
    }
    EXPECT_GT(compared, 0);
  }
}

// Routines bound elsewhere than in the stand-in make the element library
// call the kernel for every Jacobian update; the bits stay those of the
// sums it forms in registers otherwise, on every path.
TEST(DispatchPaths, PreloadedForwardingKernelGivesTheSameBits) {
  for (const std::string mask : {"", kMaskAvx512, kMaskAvx2}) {
    SCOPED_TRACE(mask.empty() ? "as bound on this CPU" : mask);
    const ProbeRun own = run_probe(mask);
    // The address sanitizer wants its runtime loaded first; a preloaded
    // library comes before it, which is harmless here.
    const ProbeRun forwarded = run_probe(
        mask + " ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS} "
               "LD_PRELOAD='" ZUNVEK_FORWARDING_KERNEL_FILE "'");
    ASSERT_FALSE(own.cases.empty());
    ASSERT_NE(forwarded.entries.count("e_daxpy"), 0u);
    EXPECT_NE(forwarded.entries.at("e_daxpy").find("forwarding"), std::string::npos)
        << "the preloaded kernel is not the one bound: " << forwarded.entries.at("e_daxpy");
    EXPECT_EQ(forwarded.cases, own.cases);
  }
}

}  // namespace
