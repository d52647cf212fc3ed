#pragma once

#include "base/error.h"

namespace base {

// Bounds the nesting of a recursive parser or walker. Each level holds one
// guard on a counter that the whole walk shares; entering a level beyond the
// limit raises ETooDeep, and leaving it (also by an exception) steps back.
class TDepthGuard {
 public:
  TDepthGuard(int& depth, int limit) : FDepth(depth) {
    if (FDepth >= limit) throw ETooDeep("data nests too deeply");
    ++FDepth;
  }
  ~TDepthGuard() { --FDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  int& FDepth;
};

}  // namespace base
