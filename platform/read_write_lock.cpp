#include "platform/read_write_lock.h"

namespace platform {

void TReadWriteLock::LockRead() {
  std::unique_lock guard(FMutex);
  const auto self = std::this_thread::get_id();
  // A thread that already holds the lock re-enters at once; new readers let
  // waiting writers go first.
  const auto held = FReaders.find(self);
  if (FWriteDepth > 0 && FWriter == self) {
    ++FReaders[self];
    return;
  }
  if (held == FReaders.end()) FChanged.wait(guard, [&] { return FWriteDepth == 0 && FWaitingWriters == 0; });
  ++FReaders[self];
}

void TReadWriteLock::UnlockRead() {
  std::lock_guard guard(FMutex);
  const auto held = FReaders.find(std::this_thread::get_id());
  if (held == FReaders.end()) return;
  if (--held->second == 0) FReaders.erase(held);
  FChanged.notify_all();
}

void TReadWriteLock::LockWrite() {
  std::unique_lock guard(FMutex);
  const auto self = std::this_thread::get_id();
  if (FWriteDepth > 0 && FWriter == self) {
    ++FWriteDepth;
    return;
  }
  ++FWaitingWriters;
  FChanged.wait(guard, [&] {
    const bool onlySelfReads = FReaders.empty() || (FReaders.size() == 1 && FReaders.count(self));
    return FWriteDepth == 0 && onlySelfReads;
  });
  --FWaitingWriters;
  FWriter = self;
  FWriteDepth = 1;
}

void TReadWriteLock::UnlockWrite() {
  std::lock_guard guard(FMutex);
  if (FWriteDepth == 0 || FWriter != std::this_thread::get_id()) return;
  if (--FWriteDepth == 0) {
    FWriter = std::thread::id();
    FChanged.notify_all();
  }
}

}  // namespace platform
