/*
 * Tests CPlaySound against a fake SoundOutput that logs its calls. Files in a temporary folder
 * cover a missing path, a folder, the wrong extension and non-wave content. The tests pin the
 * numeric result codes, the stop-then-play order, and that rejected files never reach the output.
 */
#include "system/play_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/files.h"
#include "support/test_support.h"
#include "support/wave_bytes.h"

namespace krv {
namespace {

// Records Stop and PlayAsync in call order. accept is what PlayAsync reports back.
class FakeSoundOutput : public SoundOutput {
 public:
  void Stop() override { events.push_back("stop"); }
  bool PlayAsync(const std::string& path) override {
    events.push_back("play " + path);
    return accept;
  }
  std::vector<std::string> events;
  bool accept = true;
};

class PlaySoundTest : public test::TempDirTest {
 protected:
  FakeSoundOutput output_;
  CPlaySound sound_{output_};
};

// Folders and empty paths count as missing, and the .wav extension is matched without regard to
// case. A .wav file with text content gives kRefused even though the output would accept it, so
// the content check maps to that code.
TEST_F(PlaySoundTest, ResultCodes) {
  test::WriteRawFile(temp_.File("ding.wav"), test::MakeWaveBytes(100));
  test::WriteRawFile(temp_.File("DING.WAV"), test::MakeWaveBytes(100));
  test::WriteRawFile(temp_.File("ding.wav.txt"), test::MakeWaveBytes(100));
  test::WriteRawFile(temp_.File("text.wav"), std::string(100, 'x'));
  test::WriteRawFile(temp_.File("tune.mp3"), "ID3");
  ASSERT_TRUE(CreateFolder(temp_.File("folder.wav")));
  struct Case {
    std::string path;
    int expected;
  } cases[] = {
      {temp_.File("ding.wav"), CPlaySound::kPlaying},
      {temp_.File("DING.WAV"), CPlaySound::kPlaying},
      {temp_.File("missing.wav"), CPlaySound::kFileMissing},
      {temp_.File("folder.wav"), CPlaySound::kFileMissing},
      {"", CPlaySound::kFileMissing},
      {temp_.File("tune.mp3"), CPlaySound::kNotWave},
      {temp_.File("ding.wav.txt"), CPlaySound::kNotWave},
      {temp_.File("text.wav"), CPlaySound::kRefused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sound_.Play(c.path), c.expected) << c.path;
  }
  // The numeric values are fixed as well, because callers receive them as plain ints.
  EXPECT_EQ(CPlaySound::kPlaying, 0);
  EXPECT_EQ(CPlaySound::kFileMissing, 2);
  EXPECT_EQ(CPlaySound::kNotWave, 50123);
  EXPECT_EQ(CPlaySound::kRefused, 50124);
}

TEST_F(PlaySoundTest, StopsThePreviousSoundBeforePlaying) {
  const std::string path = temp_.File("ding.wav");
  test::WriteRawFile(path, test::MakeWaveBytes(100));
  ASSERT_EQ(sound_.Play(path), CPlaySound::kPlaying);
  // Stop comes before PlayAsync, so a new sound replaces the one already playing.
  EXPECT_EQ(output_.events, (std::vector<std::string>{"stop", "play " + path}));
}

TEST_F(PlaySoundTest, RefusedByTheOutput) {
  const std::string path = temp_.File("ding.wav");
  test::WriteRawFile(path, test::MakeWaveBytes(100));
  output_.accept = false;
  EXPECT_EQ(sound_.Play(path), CPlaySound::kRefused);
}

// None of these three cases, including the kRefused content case, calls Stop or PlayAsync.
TEST_F(PlaySoundTest, NothingReachesTheOutputForRefusedFiles) {
  test::WriteRawFile(temp_.File("tune.mp3"), "ID3");
  test::WriteRawFile(temp_.File("text.wav"), std::string(100, 'x'));
  sound_.Play(temp_.File("tune.mp3"));
  sound_.Play(temp_.File("missing.wav"));
  sound_.Play(temp_.File("text.wav"));
  EXPECT_TRUE(output_.events.empty());
}

}  // namespace
}  // namespace krv
