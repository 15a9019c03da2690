// Notification sounds. The playing itself belongs to the window layer, which hands in
// its SoundOutput; this class holds the checks and the result codes.
#pragma once

#include <string>
#include <string_view>

namespace krv {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Stops any sound still playing.
  virtual void Stop() = 0;
  // Starts playing the file and returns at once; false when the file can't be played.
  virtual bool PlayAsync(const std::string& path) = 0;
};

class CPlaySound {
 public:
  static constexpr int kPlaying = 0;
  static constexpr int kFileMissing = 2;
  static constexpr int kNotWave = 50123;
  static constexpr int kRefused = 50124;

  explicit CPlaySound(SoundOutput& output);

  // kFileMissing when the path names no regular file; kNotWave when the name, blanks
  // trimmed, does not end in ".wav" (any case); kRefused when the file is no wave file of
  // a sane size (CheckSoundFile) or the output refuses it. Otherwise any sound still
  // playing is stopped and the file starts playing: kPlaying.
  int Play(std::string_view path);

 private:
  SoundOutput& output_;
};

}  // namespace krv
