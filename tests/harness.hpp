// Test harness shared by the suites: an error handler that records every
// report and answers from a script, and result buffers filled with a canary
// so that entries written outside what a routine may write are caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "zunvek_elem.h"

namespace zunvek::testing {

// One call of the error routine as the handler saw it.
struct ErrorReport {
  int value;             // the offending value, as read before any correction
  std::string text;      // exactly `length` characters
  int length;
  const void *context;   // the errctx that reached the kernel
  const int *address;    // where the offending value lives
};

// What the handler does with one report.
struct Answer {
  int result = 1;                 // 1 = abort, anything else = go on
  std::optional<int> correction;  // written through the value's address
};

// Pass context() as errctx. Without a script every report is answered with
// the default answer (abort unless changed).
class RecordingHandler {
 public:
  RecordingHandler();
  RecordingHandler(const RecordingHandler &) = delete;
  RecordingHandler &operator=(const RecordingHandler &) = delete;

  void *context() { return &handler_; }
  void answer_always(int result) { default_ = Answer{result, std::nullopt}; }
  void then(Answer answer) { script_.push_back(answer); }

  const std::vector<ErrorReport> &reports() const { return reports_; }

 private:
  static int handle(zunvek_error_handler *self, int *value, const char *text,
                    int length);

  zunvek_error_handler handler_;
  Answer default_;
  std::deque<Answer> script_;
  std::vector<ErrorReport> reports_;
};

// A buffer whose entries start out as a canary bit pattern that no routine
// computes, so "written" and "untouched" can be told apart exactly.
template <typename T>
class Canary {
 public:
  explicit Canary(std::size_t n) : data_(n, canary()) {}

  T *data() { return data_.data(); }
  double *as_doubles() { return reinterpret_cast<double *>(data_.data()); }
  std::size_t size() const { return data_.size(); }
  T operator[](std::size_t i) const { return data_[i]; }

  bool untouched(std::size_t i) const { return same_bits(data_[i], canary()); }
  std::vector<std::size_t> written() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < data_.size(); ++i)
      if (!untouched(i)) out.push_back(i);
    return out;
  }
  bool all_untouched() const { return written().empty(); }

  static T canary() {
    if constexpr (sizeof(T) == 8) {
      const std::uint64_t bits = 0x7ff4dead5eedcafeULL;  // a signalling NaN
      T value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    } else {
      const std::uint32_t bits = 0x5a5aa5a5U;
      T value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
  }

 private:
  static bool same_bits(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
  std::vector<T> data_;
};

using DoubleCanary = Canary<double>;
using IntCanary = Canary<std::int32_t>;

// Bitwise equality of doubles (distinguishes -0.0 and NaN payloads).
inline bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Element e (0-based) of a block array of nel elements, whose entries of
// one element stand nel apart, as an array of its own.
template <typename T>
std::vector<T> element_of(const std::vector<T> &block, int nel, int e) {
  std::vector<T> out;
  for (std::size_t q = static_cast<std::size_t>(e); q < block.size();
       q += static_cast<std::size_t>(nel))
    out.push_back(block[q]);
  return out;
}

}  // namespace zunvek::testing
