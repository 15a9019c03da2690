/*
 * Tests CheckSoundFile, which sorts a path into one of five SoundFileCheck values. It looks at the
 * kind of file, the extension, the RIFF/WAVE header and the size limits kMinSoundFileBytes and
 * kMaxSoundFileBytes. Large files are made sparse so the limits can be tested without writing
 * their full size.
 */
#include "system/sound_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/files.h"
#include "support/test_support.h"
#include "support/wave_bytes.h"

namespace krv {
namespace {

class SoundFileTest : public test::TempDirTest {};

// A file of the given size that starts with a wave header; the rest is a hole.
void WriteWaveOfSize(const std::string& path, std::uintmax_t size) {
  test::WriteRawFile(path, test::MakeWaveBytes(100));
  // truncate extends the file with a hole, so only the header takes disk space.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

// A name check runs before the data check: ding.mp3 holds valid wave bytes but is rejected by its
// name. A trailing space after ".wav" is accepted, and a symlink is judged by its target. Folders
// and FIFOs count as missing.
TEST_F(SoundFileTest, OnlyWaveFilesOfASaneSizePlay) {
  const std::string wave = test::MakeWaveBytes(100);
  test::WriteRawFile(temp_.File("ding.wav"), wave);
  test::WriteRawFile(temp_.File("LOUD.WAV"), wave);
  test::WriteRawFile(temp_.File("blank.wav "), wave);
  test::WriteRawFile(temp_.File("ding.wav.sh"), wave);
  test::WriteRawFile(temp_.File("ding.mp3"), wave);
  // The first four bytes must be "RIFF", and bytes 8 to 11 must be "WAVE".
  test::WriteRawFile(temp_.File("rifx.wav"), "RIFX" + wave.substr(4));
  test::WriteRawFile(temp_.File("avi.wav"), wave.substr(0, 8) + "AVI " + wave.substr(12));
  test::WriteRawFile(temp_.File("short.wav"), wave.substr(0, kMinSoundFileBytes - 1));
  WriteWaveOfSize(temp_.File("largest.wav"), kMaxSoundFileBytes);
  // kMaxSoundFileBytes itself is accepted, and one byte more is rejected. At the low end,
  // kMinSoundFileBytes - 1 is rejected.
  WriteWaveOfSize(temp_.File("huge.wav"), kMaxSoundFileBytes + 1);
  ASSERT_TRUE(CreateFolder(temp_.File("folder.wav")));
  ASSERT_EQ(::mkfifo(temp_.File("pipe.wav").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(temp_.File("ding.wav").c_str(), temp_.File("link.wav").c_str()), 0);

  const struct Case {
    std::string name;
    SoundFileCheck expected;
  } cases[] = {
      {"ding.wav", SoundFileCheck::Playable},       {"LOUD.WAV", SoundFileCheck::Playable},
      {"blank.wav ", SoundFileCheck::Playable},     {"link.wav", SoundFileCheck::Playable},
      {"largest.wav", SoundFileCheck::Playable},    {"missing.wav", SoundFileCheck::Missing},
      {"folder.wav", SoundFileCheck::Missing},      {"pipe.wav", SoundFileCheck::Missing},
      {"ding.wav.sh", SoundFileCheck::NotWaveName}, {"ding.mp3", SoundFileCheck::NotWaveName},
      {"rifx.wav", SoundFileCheck::NotWaveData},    {"avi.wav", SoundFileCheck::NotWaveData},
      {"short.wav", SoundFileCheck::BadSize},       {"huge.wav", SoundFileCheck::BadSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckSoundFile(temp_.File(c.name)), c.expected) << c.name;
  }
  EXPECT_EQ(CheckSoundFile(""), SoundFileCheck::Missing);
}

}  // namespace
}  // namespace krv
