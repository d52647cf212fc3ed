// DecryptHexStr on a 16 MiB message against `openssl cms -decrypt` on the same
// message, for AES-256 and triple DES. Both are measured in this run; the
// counters report our time over openssl's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/hex.h"
#include "platform/file.h"
#include "tests/token_pkcs11/harrowkey_fixture.h"
#include "token/pkcs11/sealmoor/library.h"
#include "token/pkcs11/sealmoor/message_decryption.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMessageSize = 16u << 20;

struct TWorkspace {
  fs::path Folder = fs::temp_directory_path() / "sealmoor-bench";
  fs::path Plain = Folder / "plain.bin";
  TWorkspace() {
    fs::create_directories(Folder);
    std::vector<std::uint8_t> bytes(kMessageSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    platform::WriteFileBytes(Plain, bytes);
  }
  ~TWorkspace() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
};

std::string DataFile(const char* name) { return std::string(VAT_SOURCE_DIR) + "/tests/data/" + name; }

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void DecryptVersusOpenSsl(benchmark::State& state, const char* cipher) {
  TWorkspace workspace;
  fs::path sealed = workspace.Folder / (std::string(cipher) + ".der");
  Run("openssl cms -encrypt -binary -" + std::string(cipher) + " -in " + workspace.Plain.string() +
      " -outform DER -out " + sealed.string() + " " + DataFile("token_cert.pem"));
  std::string hex = base::BytesToHex(*platform::ReadFileBytes(sealed));
  harrowkey_test::TTokenSettings settings({{"HARROWKEY_TRACE", ""}});
  token::sealmoor::CreateResultObject();
  std::string folder = std::string(VAT_BINARY_DIR) + "/bin/";
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    char* output = nullptr;
    ours += Seconds([&] {
      if (token::sealmoor::DecryptHexStr("12345678", hex.c_str(), &output, folder,
                                         token::sealmoor::DecryptWithTokenKeys) != 1)
        throw std::runtime_error("decryption failed");
    });
    theirs += Seconds([&] {
      Run("openssl cms -decrypt -binary -inform DER -in " + sealed.string() + " -recip " + DataFile("token_cert.pem") +
          " -inkey " + DataFile("token_key.pem") + " -out " + (workspace.Folder / "out.bin").string());
    });
  }
  token::sealmoor::FreeResultObject();
  state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
  state.counters["openssl_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
}

}  // namespace

BENCHMARK_CAPTURE(DecryptVersusOpenSsl, aes256, "aes256")->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(DecryptVersusOpenSsl, des3, "des3")->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
