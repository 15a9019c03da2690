// The two buttons beside the sound file path: ">" plays the file, "..." chooses one.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "monitor/prompter.h"
#include "system/play_sound.h"

namespace krv {

struct FileFilter {
  std::string_view name;
  std::string_view pattern;
};
// What the file chooser offers, in order.
inline constexpr std::array<FileFilter, 2> kSoundFileFilters{{
    {"Wav", "*.wav"},
    {"All Files", "*.*"},
}};

// ">": plays the file, or shows why it can't (no such file, not a ".wav" name, or a
// file the sound output refuses). True when it plays. The window disables the button
// around the call.
bool PlaySoundFile(std::string_view path, CPlaySound& sound, Prompter& prompter);

// "...": where the chooser starts: the path in the edit when it names an existing file
// by an absolute path, else the system's "Media/通知.wav", else its "Media/notify.wav".
std::string GetSoundChooserStart(std::string_view path_in_edit);

// The chosen file may go into the path edit when its name holds ".wav" and the path is
// absolute; otherwise the error is shown and false returned.
bool AcceptChosenSoundFile(std::string_view chosen, Prompter& prompter);

}  // namespace krv
