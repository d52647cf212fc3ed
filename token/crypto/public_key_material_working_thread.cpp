/*
 * Runs one key generation on a thread of its own: Start launches Run, which records the outcome
 * before it calls the completion handler.
 */
#include "token/crypto/public_key_material_working_thread.h"

#include <exception>

namespace token::crypto {

TPublicKeyMaterialWorkingThread::~TPublicKeyMaterialWorkingThread() {
  Terminate();
  // Without a Start there is no thread, and join would throw. The wait also covers the completion
  // handler.
  if (FThread.joinable()) FThread.join();
}

void TPublicKeyMaterialWorkingThread::Start(TGenerate generate, TCompleted completed) {
  FThread = std::thread(
      [this, generate = std::move(generate), completed = std::move(completed)] { Run(generate, completed); });
}

void TPublicKeyMaterialWorkingThread::Run(const TGenerate& generate, const TCompleted& completed) {
  try {
    generate(Bits, QBits);
    Succeeded = true;
  } catch (const std::exception& failure) {
    Error = failure.what();
  } catch (...) {
    Error = "Key generation failed";
  }
  // A failing completion handler changes no outcome.
  try {
    completed(*this);
  } catch (...) {
  }
}

}  // namespace token::crypto
