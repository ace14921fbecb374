// The options every host program answers alike, before its own: --help
// (-h) and --version. The version is the project's, which the build wrote
// into the library's version header when it was configured.
#pragma once

#include <cstddef>
#include <string>

namespace host_common {

enum class StandardOption { none, help, version };

// Which of the shared options `arg` is (none for any other argument).
StandardOption standard_option(const std::string &arg);

// What --version prints: "<program> (ZUNVekElemShared) <version>".
std::string version_line(const std::string &program);

// The lines of --help that describe the shared options, their texts
// starting at `column` like the program's own.
std::string standard_usage(std::size_t column);

}  // namespace host_common
