// The bytes of a small PCM wave file, for suites that need a file the sound checks accept.
#pragma once

#include <cstdint>
#include <string>

namespace krv::test {

inline void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Mono, 16 bits, 8000 Hz, samples of silence.
inline std::string MakeWaveBytes(std::uint32_t samples) {
  const std::uint32_t data_bytes = samples * 2;
  std::string out = "RIFF";
  AppendLittleEndian(out, 36 + data_bytes, 4);
  out += "WAVEfmt ";
  AppendLittleEndian(out, 16, 4);     // fmt chunk size
  AppendLittleEndian(out, 1, 2);      // PCM
  AppendLittleEndian(out, 1, 2);      // channels
  AppendLittleEndian(out, 8000, 4);   // sample rate
  AppendLittleEndian(out, 16000, 4);  // byte rate
  AppendLittleEndian(out, 2, 2);      // block align
  AppendLittleEndian(out, 16, 2);     // bits per sample
  out += "data";
  AppendLittleEndian(out, data_bytes, 4);
  out.append(data_bytes, '\0');
  return out;
}

}  // namespace krv::test
