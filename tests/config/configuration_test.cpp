#include "storage/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "channel/des_cipher.h"
#include "config/config_test_fixture.h"
#include "foundation/files.h"
#include "foundation/text.h"
#include "storage/server_records.h"

namespace krv {
namespace {

using test::ReadRawFile;
using test::WriteRawFile;

const std::string kGap = "\t\t\t\t\t   ";
const std::string kDefaultText =
    "<requestrate>1</requestrate>" + kGap + "<autorun>1</autorun>" + kGap +
    "<showtray>1</showtray>" + kGap + "<playsound>1</playsound>" + kGap +
    "<soundpath>C:\\Windows\\Media\\notify.wav</soundpath>" + kGap + "<serverlist></serverlist>";
const std::string kLoadErrorPrefix =
    "错误：配置文件读取失败，请尝试关闭软件并重新打开。\n\n错误代码：";

std::size_t CountMarkers(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("<0>"); at != std::string::npos; at = text.find("<0>", at + 1)) {
    ++count;
  }
  return count;
}

class ConfigurationTest : public test::ConfigTest {
 protected:
  std::string StoredText() { return StoredTextOf(GetConfigurationPath()); }
  std::string StoredTextOf(const std::string& path) {
    return CDES().LoadEncryptedText(MakeConfigurationKey(), path);
  }
  void StoreText(const std::string& text) {
    ASSERT_EQ(CDES().EncryptToFile(MakeConfigurationKey(), text, GetConfigurationPath()), 1);
  }
  std::chrono::milliseconds Elapsed(std::chrono::system_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.clock().Now() - since);
  }
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ConfigurationTest, FreshStartWritesTheDefaultTextAndReadsItBack) {
  const auto start = clock_.clock().Now();
  ASSERT_TRUE(WriteDefaultConfiguration());
  EXPECT_EQ(Elapsed(start), std::chrono::milliseconds(200));
  EXPECT_EQ(StoredText(), kDefaultText + "<0>");
  EXPECT_EQ(GetFileSize(GetConfigurationPath()),
            static_cast<std::int64_t>(8 * (kDefaultText.size() + 3)));

  SetConfigurationText("");
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(GetRequestRate(), "1");
  EXPECT_EQ(GetAutorun(), "1");
  EXPECT_EQ(GetShowTray(), "1");
  EXPECT_EQ(GetPlaySound(), "1");
  EXPECT_EQ(GetSoundPath(), "C:\\Windows\\Media\\notify.wav");
  EXPECT_EQ(GetServerList(), "");
  EXPECT_EQ(GetOpenPass(), "");
}

TEST_F(ConfigurationTest, RoundTripsStoreExactlyOneMarkerAtTheEnd) {
  SetConfigurationText("<0>" + kDefaultText + "<0><0>");
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(SaveConfiguration());
    const std::string stored = StoredText();
    EXPECT_EQ(CountMarkers(stored), 1u);
    EXPECT_TRUE(stored.ends_with("<0>"));
    ASSERT_TRUE(LoadConfiguration());
    SetOpenPass("pass" + std::to_string(round));
  }
  EXPECT_EQ(StoredText(), kDefaultText + "<openpass>pass2</openpass><0>");
}

TEST_F(ConfigurationTest, LoadAcceptsTextsWithAutorunOrServerList) {
  struct Case {
    std::string stored;
    bool usable;
    std::string loaded;
  };
  const Case cases[] = {
      // No client writes a file without the marker: this one was cut short.
      {"<autorun>0</autorun>", false, "<autorun>0</autorun>"},
      {"<serverlist></serverlist><0>", true, "<serverlist></serverlist><0><0>"},
      {"<0><serverlist></serverlist>", true, "<0><serverlist></serverlist>"},
      {"<requestrate>1</requestrate><0>", false, "<requestrate>1</requestrate><0>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreText(c.stored);
    EXPECT_EQ(LoadConfiguration(), c.usable);
    EXPECT_EQ(GetConfigurationText(), c.loaded);
  }
}

TEST_F(ConfigurationTest, TextsOfNineCharactersOrFewerAreNeverWritten) {
  for (const std::string text : {"", "<0>", "123456789"}) {
    SetConfigurationText(text);
    EXPECT_FALSE(SaveConfiguration()) << text;
    EXPECT_FALSE(FileExists(GetConfigurationPath())) << text;
    EXPECT_EQ(GetConfigurationText(), text);
  }
  SetConfigurationText("1234567890");
  EXPECT_TRUE(SaveConfiguration());
  EXPECT_EQ(StoredText(), "1234567890<0>");
}

TEST_F(ConfigurationTest, ASetterAppendsAMissingKeyAndReplacesAPresentOne) {
  struct Setting {
    std::string name;
    std::function<void(std::string_view)> set;
    std::function<std::string()> get;
  };
  const Setting settings[] = {
      {"requestrate", SetRequestRate, GetRequestRate}, {"autorun", SetAutorun, GetAutorun},
      {"openpass", SetOpenPass, GetOpenPass},          {"showtray", SetShowTray, GetShowTray},
      {"playsound", SetPlaySound, GetPlaySound},       {"soundpath", SetSoundPath, GetSoundPath},
      {"serverlist", SetServerList, GetServerList},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    const std::string element = "<" + s.name + ">v</" + s.name + ">";
    SetConfigurationText("<other>x</other>");
    EXPECT_EQ(s.get(), "");
    s.set("v");
    EXPECT_EQ(GetConfigurationText(), "<other>x</other>" + element);
    EXPECT_EQ(s.get(), "v");
    s.set("w");
    EXPECT_EQ(GetConfigurationText(), "<other>x</other><" + s.name + ">w</" + s.name + ">");
  }
  EXPECT_FALSE(FileExists(GetConfigurationPath()));
}

TEST_F(ConfigurationTest, AFileFromAnotherMachineFailsAndIsSetAsideUnharmed) {
  ASSERT_TRUE(WriteDefaultConfiguration());
  const std::string original = ReadRawFile(GetConfigurationPath());

  UseMachine("machine-b");
  const auto start = clock_.clock().Now();
  std::string error;
  EXPECT_FALSE(LoadConfiguration(&error));
  EXPECT_EQ(Elapsed(start), std::chrono::milliseconds(2500));  // 6 tries, 500 ms apart
  ASSERT_TRUE(error.starts_with(kLoadErrorPrefix)) << error;
  EXPECT_TRUE(std::regex_match(error.substr(kLoadErrorPrefix.size()), std::regex("[0-9]+")));

  const std::string aside = GetConfigurationPath() + ".unreadable-20260307-090502";
  EXPECT_EQ(ReadRawFile(aside), original);

  // The client goes on and saves: the copy survives and still opens on its own machine.
  SetConfigurationText(kDefaultText);
  ASSERT_TRUE(SaveConfiguration());
  EXPECT_NE(ReadRawFile(GetConfigurationPath()), original);
  EXPECT_EQ(ReadRawFile(aside), original);
  UseMachine("machine-a");
  EXPECT_EQ(CDES().LoadEncryptedText(MakeConfigurationKey(), aside), kDefaultText + "<0>");
}

TEST_F(ConfigurationTest, TheSameUnreadableFileIsCopiedAsideOnce) {
  StoreText("damaged");
  for (int i = 0; i < 3; ++i) {
    clock_.Set(2026, 3, 7, 9, 5, 0);
    EXPECT_FALSE(LoadConfiguration());
  }
  StoreText("damaged otherwise");
  clock_.Set(2026, 3, 7, 9, 5, 0);
  EXPECT_FALSE(LoadConfiguration());
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{
                               "KrvSafeClient.db", "KrvSafeClient.db.unreadable-20260307-090502",
                               "KrvSafeClient.db.unreadable-20260307-090502-2", "machines"}));
  EXPECT_EQ(StoredTextOf(GetConfigurationPath() + ".unreadable-20260307-090502-2"),
            "damaged otherwise");
}

TEST_F(ConfigurationTest, AFileCutShortIsUnreadableAndKeepsItsRecordsAside) {
  std::string list;
  for (int i = 1; i <= 3; ++i) {
    list += "|||" + MakeNewServerRecord("10.0.0." + std::to_string(i), 822, "u", "p");
  }
  SetConfigurationText(kDefaultText);
  SetServerList(list);
  SetOpenPass("secret");
  ASSERT_TRUE(SaveConfiguration());
  const std::string whole = ReadRawFile(GetConfigurationPath());
  const std::size_t characters = whole.size() / 8;
  struct Case {
    const char* name;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"half", whole.size() / 2},
      {"inside a block", whole.size() / 2 + 3},
      {"right after the server list",
       8 * (characters - std::string("<openpass>secret</openpass><0>").size())},
      {"all but the marker", 8 * (characters - 3)},
      {"all but one byte", whole.size() - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRawFile(GetConfigurationPath(), whole.substr(0, c.bytes));
    SetConfigurationText("");
    EXPECT_FALSE(LoadConfiguration());
    EXPECT_EQ(ModifyConfiguration([](std::string&) { return false; }),
              ConfigurationChange::kUnchanged);
    EXPECT_EQ(ReadRawFile(GetConfigurationPath()), whole.substr(0, c.bytes));
  }
  // Every cut was kept once; the whole file still loads.
  EXPECT_EQ(FolderNames().size(), std::size(cases) + 3);  // + the file, its lock, machines
  WriteRawFile(GetConfigurationPath(), whole);
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(GetServerList(), list);
}

TEST_F(ConfigurationTest, FilesInTheOlderFormWithTheMarkerFirstLoadWhenClosed) {
  const std::pair<std::string, bool> cases[] = {
      {"<0><autorun>1</autorun><serverlist>|||<ip>1.2.3.4</ip></serverlist>", true},
      {"<0><autorun>1</autorun><serverlist>|||<ip>1.2.3.4</ip></serverlist>\r\n", true},
      {"<0><autorun>1</autorun><serverlist>|||<ip>1.2.3.4</ip>", false},
      {"<0><autorun>1</autorun><serverlist></serverlist><openpass>x", false},
      {"<0><autorun>1</autorun><openpass>", false},
  };
  for (const auto& [stored, loads] : cases) {
    SCOPED_TRACE(stored);
    StoreText(stored);
    EXPECT_EQ(LoadConfiguration(), loads);
  }
}

TEST_F(ConfigurationTest, AMissingFileOrAFolderFailsWithoutACopy) {
  std::string error;
  EXPECT_FALSE(LoadConfiguration(&error));
  EXPECT_EQ(error, kLoadErrorPrefix + "2");  // ENOENT

  ASSERT_TRUE(CreateFolder(GetConfigurationPath()));
  EXPECT_FALSE(LoadConfiguration(&error));
  EXPECT_EQ(error, kLoadErrorPrefix + "21");  // EISDIR
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"KrvSafeClient.db", "machines"}));
}

TEST_F(ConfigurationTest, AFailedSaveLeavesTheGoodFileAsItWas) {
  ASSERT_TRUE(WriteDefaultConfiguration());
  const std::string good = ReadRawFile(GetConfigurationPath());
  // Something in the way of the temporary file makes every try fail.
  ASSERT_TRUE(CreateFolder(GetConfigurationPath() + ".saving"));

  SetRequestRate("5");
  const auto start = clock_.clock().Now();
  EXPECT_FALSE(SaveConfiguration());
  EXPECT_EQ(Elapsed(start), std::chrono::milliseconds(300));  // 4 tries, 100 ms apart
  EXPECT_EQ(ReadRawFile(GetConfigurationPath()), good);
}

TEST_F(ConfigurationTest, ASaveLeavesOnlyTheOwnerOnlyFileBehind) {
  WriteRawFile(GetConfigurationPath() + ".saving", "left by an interrupted save");
  SetConfigurationText(kDefaultText);
  ASSERT_TRUE(SaveConfiguration());
  EXPECT_EQ(FolderNames(),
            (std::vector<std::string>{"KrvSafeClient.db", "KrvSafeClient.db.lock", "machines"}));
  struct stat status {};
  ASSERT_EQ(stat(GetConfigurationPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace krv
