/*
 * Maps a CheckSoundFile verdict onto Play's result codes and, for a playable file, stops the
 * output before starting it.
 */
#include "system/play_sound.h"

#include "system/sound_file.h"

namespace krv {

CPlaySound::CPlaySound(SoundOutput& output) : output_(output) {}

int CPlaySound::Play(std::string_view path) {
  const std::string file(path);
  switch (CheckSoundFile(file)) {
    case SoundFileCheck::Missing:
      return kFileMissing;
    case SoundFileCheck::NotWaveName:
      return kNotWave;
    case SoundFileCheck::NotWaveData:
    case SoundFileCheck::BadSize:
      return kRefused;
    case SoundFileCheck::Playable:
      break;
  }
  // The stop comes before the new start, so two sounds never overlap.
  output_.Stop();
  return output_.PlayAsync(file) ? kPlaying : kRefused;
}

}  // namespace krv
