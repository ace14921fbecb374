// The main of every benchmark binary: Google Benchmark's own, except that a
// benchmark stopped with an error makes the run fail. The benchmarks'
// cross-checks stop with SkipWithError when the library and its reference
// disagree; Google Benchmark prints "ERROR OCCURRED" for such a run but
// still exits 0, so without this a smoke run and the report script would
// pass on wrong results.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Hands everything on to the reporter the command line chose and keeps the
// runs that ended in an error.
class ErrorRecordingReporter final : public benchmark::BenchmarkReporter {
 public:
  explicit ErrorRecordingReporter(benchmark::BenchmarkReporter *display) : display_(display) {}

  bool ReportContext(const Context &context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.error_occurred) failed_.push_back(run.benchmark_name() + ": " + run.error_message);
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

  const std::vector<std::string> &failed() const { return failed_; }

 private:
  benchmark::BenchmarkReporter *display_;
  std::vector<std::string> failed_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ErrorRecordingReporter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed().empty()) return 0;
  std::fprintf(stderr, "%zu benchmark run(s) stopped with an error:\n", reporter.failed().size());
  for (const std::string &what : reporter.failed()) std::fprintf(stderr, "  %s\n", what.c_str());
  return 1;
}
