// A shared library with nothing of its own, linked like the element
// library: what the toolchain puts into every shared library (start-up
// code, its writable words, its initialisation entries) is what this one
// holds. The no-state test measures the element library against it.
extern "C" __attribute__((visibility("default"))) int zunvek_toolchain_baseline() noexcept {
  return 1;
}
