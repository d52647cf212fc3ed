// Throughput of the built-in ciphers through the provider, beside openssl's
// own figure for the same cipher measured in the same run.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "token/asn1/algorithm_codes.h"
#include "token/crypto/builtin_provider.h"
#include "token/crypto/crypto_codes.h"

namespace {

using namespace token::crypto;
namespace alg = token::asn1::alg;

// 1 MiB is a multiple of both 8 and 16, so no run ends in a partial block.
constexpr std::size_t MessageSize = 1 << 20;

void DecryptCbc(benchmark::State& state, std::int32_t algorithm, std::size_t keySize, std::size_t blockSize) {
  auto& provider = TBuiltInCryptoProvider::Instance();
  TCustomCryptoKey* key = provider.CreateKey(algorithm, 0, nullptr);
  key->SetValue(std::vector<std::uint8_t>(keySize, 0x5A));
  key->SetIV(std::vector<std::uint8_t>(blockSize, 0x11));
  // Any whole blocks can be decrypted in CBC, so the input need not be real ciphertext. No final
  // call is made, and padding is therefore never examined.
  std::vector<std::uint8_t> input(MessageSize, 0x42), output(MessageSize);
  for (auto _ : state) {
    // A new context for each pass starts again from the key's vector. Its set-up is part of the
    // measured time, spread over the 1 MiB message.
    TCustomCryptoContext* context = provider.DecryptInit(algorithm, mode::CBC, key, nullptr, {});
    // Set again in each pass because the update uses it for both the room available and the bytes
    // written.
    std::int32_t size = static_cast<std::int32_t>(output.size());
    provider.DecryptUpdate(context, input.data(), static_cast<std::int32_t>(input.size()), output.data(), size, nullptr,
                           {});
    benchmark::DoNotOptimize(output.data());
    provider.ReleaseCryptoContext(context);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MessageSize));
  provider.ReleaseKey(key);
}

// openssl's bytes a second for 16 KiB blocks, or 0 when it is not there.
// Its result line is the cipher's name followed by "<thousands>k". Older
// ciphers need openssl's legacy provider.
double OpenSslSpeed(const std::string& cipher, const std::string& options = "") {
  const std::string command = "openssl speed " + options + " -evp " + cipher + " -bytes 16384 -seconds 1 2>/dev/null";
  // The deleter closes the pipe on every way out. A missing openssl usually still gives a pipe,
  // but one without result lines, so the figure stays 0.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return 0;
  std::string name = cipher;
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  char line[512];
  double thousands = 0;
  while (fgets(line, sizeof line, pipe.get())) {
    std::string text = line;
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Both sides are in upper case, and rfind from position 0 tests only for a prefix.
    if (text.rfind(name, 0) != 0) continue;
    const auto value = text.find_first_not_of(' ', cipher.size());
    // atof stops at the unit letter: "27000.00K" gives 27000, returned as 27000000 bytes a second.
    if (value != std::string::npos) thousands = std::atof(text.c_str() + value);
  }
  return thousands * 1000;
}

void Aes128CbcDecrypt(benchmark::State& state) { DecryptCbc(state, alg::AES128, 16, 16); }
void TripleDesCbcDecrypt(benchmark::State& state) {
  DecryptCbc(state, alg::TripleDES, 24, 8);
  // Runs after the timed loop, so openssl's own second of work is not counted.
  state.counters["openssl_bytes_per_second"] = OpenSslSpeed("des-ede3-cbc");
}

void TwofishCbcDecrypt(benchmark::State& state) { DecryptCbc(state, alg::Twofish, 16, 16); }
void SerpentCbcDecrypt(benchmark::State& state) { DecryptCbc(state, alg::Serpent128, 16, 16); }
void CamelliaCbcDecrypt(benchmark::State& state) {
  DecryptCbc(state, alg::Camellia128, 16, 16);
  state.counters["openssl_bytes_per_second"] = OpenSslSpeed("camellia-128-cbc");
}
void SeedCbcDecrypt(benchmark::State& state) { DecryptCbc(state, alg::SEED, 16, 16); }
void Cast128CbcDecrypt(benchmark::State& state) {
  DecryptCbc(state, alg::CAST128, 16, 8);
  // Naming a provider turns off the automatic loading of the default one, so both must be listed.
  state.counters["openssl_bytes_per_second"] = OpenSslSpeed("cast5-cbc", "-provider legacy -provider default");
}

BENCHMARK(Aes128CbcDecrypt)->Unit(benchmark::kMillisecond);
// A fixed count also spares the library its trial runs, each of which would call the whole
// function again, openssl included.
BENCHMARK(TwofishCbcDecrypt)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SerpentCbcDecrypt)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(CamelliaCbcDecrypt)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SeedCbcDecrypt)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Cast128CbcDecrypt)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(TripleDesCbcDecrypt)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
