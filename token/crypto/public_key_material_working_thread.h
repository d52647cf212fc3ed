#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace token::crypto {

// One background key generation of a public-key material, on a thread of
// its own: the key length in bits, a second length (the q size of a DSA key;
// 0 otherwise) and, once the generation has run, whether it succeeded and
// the error text. The generation asks Terminated() between its steps;
// destroying the object asks it to stop and waits for the thread.
class TPublicKeyMaterialWorkingThread {
 public:
  using TGenerate = std::function<void(std::int32_t bits, std::int32_t qBits)>;
  // Runs on the worker thread after the generation, success or not.
  using TCompleted = std::function<void(const TPublicKeyMaterialWorkingThread& worker)>;

  TPublicKeyMaterialWorkingThread(std::int32_t bits, std::int32_t qBits) : Bits(bits), QBits(qBits) {}
  ~TPublicKeyMaterialWorkingThread();
  TPublicKeyMaterialWorkingThread(const TPublicKeyMaterialWorkingThread&) = delete;
  TPublicKeyMaterialWorkingThread& operator=(const TPublicKeyMaterialWorkingThread&) = delete;

  // Starts the thread; nothing the generation or the completion raises
  // leaves it.
  void Start(TGenerate generate, TCompleted completed);
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  const std::int32_t Bits;
  const std::int32_t QBits;
  // Written by the thread before the completion runs.
  bool Succeeded = false;
  std::string Error;

 private:
  void Run(const TGenerate& generate, const TCompleted& completed);

  std::atomic<bool> FTerminated = false;
  std::thread FThread;
};

}  // namespace token::crypto
