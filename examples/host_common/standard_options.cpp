/*
 * Recognises the options the hosts share and builds their version line and help text; an argument
 * has to match whole, so "--help=x" gives none.
 */
#include "standard_options.hpp"

#include "zunvek_elem_version.h"

namespace host_common {

StandardOption standard_option(const std::string &arg) {
  if (arg == "--help" || arg == "-h") return StandardOption::help;
  if (arg == "--version") return StandardOption::version;
  return StandardOption::none;
}

std::string version_line(const std::string &program) {
  return program + " (ZUNVekElemShared) " ZUNVEK_ELEM_VERSION_STRING;
}

std::string standard_usage(std::size_t column) {
  auto line = [column](std::string option, const char *text) {
    // At least one space always follows: with column 8, the 11 characters of "  --version" are
    // padded to 12.
    option.resize(column > option.size() ? column : option.size() + 1, ' ');
    return option + text + "\n";
  };
  return line("  --help", "this text") +
         line("  --version", "the version of the program and its library");
}

}  // namespace host_common
