// A string as a JSON string literal, for the hosts' --json reports:
// quotes and backslashes escaped, control characters as \u00XX.
#pragma once

#include <cstdio>
#include <string>

namespace host_common {

inline std::string json_string(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace host_common
