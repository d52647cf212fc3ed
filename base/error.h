#pragma once

#include <stdexcept>
#include <string>

namespace base {

// Raised by the readers when outside data ends before the format says it may.
class EOutOfData : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when a size or offset taken from outside data does not fit.
class EOverflow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when outside data nests deeper than a parser allows.
class ETooDeep : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by text conversions (hexadecimal, Base64) on malformed input.
class EConversion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace base
