/*
 * Times the client's cipher paths against each other. EncryptWithKey and DecryptWithKey run on a 1
 * MiB message with one reused AesContext, beside bare OpenSSL AES-128-ECB over the same bytes.
 * CDES is timed writing and reading back a configuration text of 1,000 server records through a
 * temporary file, then reading a file written under another key, then encrypting single blocks.
 * Every key comes from the one cached KeyText, so all benchmarks share the same key.
 */
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "channel/aes_cipher.h"
#include "channel/des_cipher.h"

namespace krv {
namespace {

// 1 << 20 is 1,048,576 bytes, a whole number of 16-byte blocks, which the raw OpenSSL run without
// padding relies on.
constexpr std::size_t kMessageBytes = std::size_t{1} << 20;
constexpr std::size_t kConfigRecords = 1000;

std::string MakeMessage() {
  std::string text(kMessageBytes, '\0');
  // The pattern is deterministic and has a period of 256 bytes because 131 is odd: i=0 gives 17,
  // i=1 gives 148, and i=2 gives 279, which wraps to 23.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 131 + 17);
  return text;
}

const std::string& KeyText() {
  // A function-local static is built once, on the first call, and reused after that. The first
  // timed iteration of the first benchmark that runs pays for MakeKeyText; later ones do not.
  static const std::string key = MakeKeyText("bench-seed");
  return key;
}

// About 250 bytes per server record, as a full configuration of 1,000 servers has.
std::string MakeConfigText() {
  std::string text = "<version>4.0.0</version><cycle>3</cycle><serverlist>";
  for (std::size_t i = 0; i < kConfigRecords; ++i) {
    const std::string n = std::to_string(i);
    // i/250 and i%250 give the last two octets, so i=617 gives 10.20.2.117. Records are joined by
    // "|||", and n also makes each user, password and key distinct.
    text += "<ip>10.20." + std::to_string(i / 250) + "." + std::to_string(i % 250) +
            "</ip><port>822</port><user>administrator" + n + "</user><pass>P@ss-" + n +
            "-word</pass><key>" + MakeKeyText(n) + "</key><note>web server number " + n +
            " in the east hall</note><cdn>www.example" + n +
            ".com</cdn><time>2024-05-01 12:00:00</time>|||";
  }
  return text + "</serverlist>";
}

// The process id in the name keeps concurrent runs apart, for example
// krv_cipher_bench_<pid>_config.db in the system temp folder.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("krv_cipher_bench_") + std::to_string(::getpid()) + "_" + name))
      .string();
}

void BM_EncryptWithKey(benchmark::State& state) {
  const std::string plain = MakeMessage();
  AesContext context;
  std::string cipher, reason;
  for (auto _ : state) {
    // cipher and reason are reused across iterations, so after the first pass the output string
    // may already hold enough capacity.
    if (EncryptWithKey(context, KeyText(), plain, cipher, reason) != kCipherOk) {
      state.SkipWithError("encryption failed");
    }
    benchmark::DoNotOptimize(cipher.data());
  }
  // Bytes are counted as the plaintext size times the number of iterations, so the report shows
  // throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_EncryptWithKey);

void BM_DecryptWithKey(benchmark::State& state) {
  AesContext context;
  std::string cipher, plain, reason;
  // One encryption outside the loop makes the ciphertext that every iteration decrypts. Its status
  // is not checked here; a bad ciphertext shows up as a failed decryption at 69.
  EncryptWithKey(context, KeyText(), MakeMessage(), cipher, reason);
  for (auto _ : state) {
    if (DecryptWithKey(context, KeyText(), cipher, plain, reason) != kCipherOk) {
      state.SkipWithError("decryption failed");
    }
    benchmark::DoNotOptimize(plain.data());
  }
  // Throughput counts ciphertext bytes, which can differ from the 1 MiB plaintext.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cipher.size()));
}
BENCHMARK(BM_DecryptWithKey);

// OpenSSL alone over the same bytes: key set-up and one update per message.
void RawOpenSslEcb(benchmark::State& state, int encrypt) {
  const std::string input = MakeMessage();
  std::string output(input.size(), '\0');
  // One context serves the whole run. It is reinitialised inside the loop, so key set-up is timed
  // along with the update.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // AES-128 reads 16 bytes through this pointer, taken from the start of the cached key text.
  const auto* key = reinterpret_cast<const unsigned char*>(KeyText().data());
  for (auto _ : state) {
    int written = 0;
    // encrypt is 1 for encryption and 0 for decryption; the IV is null because ECB takes none.
    EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt);
    // With padding off and an input of whole blocks, one update writes every byte into the output,
    // which is sized exactly, so no final call is made.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(output.data()), &written,
                     reinterpret_cast<const unsigned char*>(input.data()),
                     static_cast<int>(input.size()));
    benchmark::DoNotOptimize(output.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_OpenSslAes128EcbEncrypt(benchmark::State& state) {
  RawOpenSslEcb(state, 1);
}
BENCHMARK(BM_OpenSslAes128EcbEncrypt);

void BM_OpenSslAes128EcbDecrypt(benchmark::State& state) {
  RawOpenSslEcb(state, 0);
}
BENCHMARK(BM_OpenSslAes128EcbDecrypt);

void BM_ConfigFileSaveAndLoad(benchmark::State& state) {
  const std::string text = MakeConfigText();
  // Only the first 8 characters of the shared key text are passed to CDES.
  const std::string key = KeyText().substr(0, 8);
  const std::string path = TempPath("config.db");
  CDES des;
  for (auto _ : state) {
    // A round trip counts only when EncryptToFile returns 1 and the text read back matches
    // exactly. Each iteration both writes and reads the file.
    if (des.EncryptToFile(key, text, path) != 1 || des.LoadEncryptedText(key, path) != text) {
      state.SkipWithError("round trip failed");
    }
  }
  std::filesystem::remove(path);
  // The text size, about 1,000 records of some 250 bytes each, goes into the report so the times
  // can be related to it.
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ConfigFileSaveAndLoad)->Unit(benchmark::kMillisecond);

// Worst case for reading: a file written under another key, every block truly decrypted.
void BM_ConfigFileLoadUnderOtherKey(benchmark::State& state) {
  const std::string text = MakeConfigText();
  const std::string path = TempPath("foreign.db");
  CDES des;
  // The file is written once under "otherkey" and then read with a different key in every
  // iteration. The result is never compared because it cannot match.
  des.EncryptToFile("otherkey", text, path);
  for (auto _ : state) {
    benchmark::DoNotOptimize(des.LoadEncryptedText(KeyText().substr(0, 8), path));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ConfigFileLoadUnderOtherKey)->Unit(benchmark::kMillisecond);

void BM_DesEncryptBlock(benchmark::State& state) {
  // The key schedule is built outside the loop, so only block encryption is timed.
  const CDES::KeySchedule schedule = CDES::MakeKeySchedule(KeyText());
  DesBlock block{1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) {
    // Feeding each output back in as the next input makes every iteration depend on the one
    // before, so the work cannot be hoisted out of the loop.
    block = CDES::EncryptBlock(schedule, block);
    benchmark::DoNotOptimize(block);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DesEncryptBlock);

}  // namespace
}  // namespace krv
