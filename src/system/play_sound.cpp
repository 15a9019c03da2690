#include "system/play_sound.h"

#include "foundation/files.h"
#include "foundation/text.h"

namespace krv {

CPlaySound::CPlaySound(SoundOutput& output) : output_(output) {}

int CPlaySound::Play(std::string_view path) {
  const std::string file(path);
  if (!FileExists(file)) return kFileMissing;
  std::string lowered = TrimBlanks(file);
  ToLowerText(lowered);
  if (FindText(lowered, ".wav") == std::string::npos) return kNotWave;
  output_.Stop();
  return output_.PlayAsync(file) ? kPlaying : kRefused;
}

}  // namespace krv
