#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

// Many readers or one writer. Re-entrant: a thread that holds the lock may
// take it again for reading or writing (a reader may upgrade only when it is
// the only reader), and must release it as often as it took it.
class TReadWriteLock {
 public:
  void LockRead();
  void UnlockRead();
  void LockWrite();
  void UnlockWrite();

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::map<std::thread::id, int> FReaders;
  std::thread::id FWriter;
  int FWriteDepth = 0;
  int FWaitingWriters = 0;
};

class TReadLock {
 public:
  explicit TReadLock(TReadWriteLock& lock) : FLock(lock) { FLock.LockRead(); }
  ~TReadLock() { FLock.UnlockRead(); }
  TReadLock(const TReadLock&) = delete;
  TReadLock& operator=(const TReadLock&) = delete;

 private:
  TReadWriteLock& FLock;
};

class TWriteLock {
 public:
  explicit TWriteLock(TReadWriteLock& lock) : FLock(lock) { FLock.LockWrite(); }
  ~TWriteLock() { FLock.UnlockWrite(); }
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;

 private:
  TReadWriteLock& FLock;
};

}  // namespace platform
