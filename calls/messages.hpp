// The five messages the element routines hand to the error routine. The
// text goes out without a terminator, so its length is part of the message;
// it is derived from the text and pinned at compile time.
#pragma once

#include <cstddef>

namespace zunvek {

struct Message {
  const char *text;
  int length;
};

template <std::size_t N>
constexpr Message make_message(const char (&text)[N]) {
  return Message{text, static_cast<int>(N - 1)};
}

inline constexpr Message kInvalidPoint = make_message("INVALID NUMBER OF POINT");
inline constexpr Message kInvalidNumberOfOption =
    make_message("INVALID NUMBER OF OPTION");
inline constexpr Message kInvalidOptionValue =
    make_message("INVALID OPTION VALUE");
inline constexpr Message kInvalidOptionNumber =
    make_message("INVALID OPTION NUMBER");
inline constexpr Message kInvalidFaceOrEdge =
    make_message("INVALID NUMBER OF FACE OR EDGE");

static_assert(kInvalidPoint.length == 23);
static_assert(kInvalidNumberOfOption.length == 24);
static_assert(kInvalidOptionValue.length == 20);
static_assert(kInvalidOptionNumber.length == 21);
static_assert(kInvalidFaceOrEdge.length == 30);

}  // namespace zunvek
