// Which files may be handed to the sound output. The output reads the whole file into
// memory and decodes it, so only a plain wave file of a modest size gets that far; the
// settings dialog asks the same question before it stores a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krv {

// Larger than any notification sound; a path to a huge file (or one that keeps growing)
// must not make the window thread load it.
inline constexpr std::uintmax_t kMaxSoundFileBytes = 16u * 1024u * 1024u;
// "RIFF", chunk size, "WAVE", and the smallest "fmt " chunk.
inline constexpr std::uintmax_t kMinSoundFileBytes = 44;

enum class SoundFileCheck {
  Playable,
  Missing,      // no such path, a folder, or not a regular file (a pipe or a device)
  NotWaveName,  // the name, blanks trimmed, does not end in ".wav" (any case)
  NotWaveData,  // no RIFF/WAVE header
  BadSize,      // shorter than a header or larger than kMaxSoundFileBytes
};

// True when the path, blanks trimmed and lower-cased, ends in ".wav".
bool HasWaveName(std::string_view path);

// Looks at the path and the file's first twelve bytes. Never blocks on a pipe: only a
// regular file is opened.
SoundFileCheck CheckSoundFile(const std::string& path);

}  // namespace krv
