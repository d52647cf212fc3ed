#pragma once

#include <stdexcept>

namespace pdf::render {

// A failure while rendering a page that the renderer reports as its error
// text: a page too large to paint, an index or size in the content that
// does not fit.
class ERenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A page that cannot have its bitmap, or the BMP made of it: too large for
// the size cap, or refused by the system for want of memory.
class EPageMemory : public ERenderError {
 public:
  using ERenderError::ERenderError;
};

}  // namespace pdf::render
