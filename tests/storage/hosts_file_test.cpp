#include "storage/hosts_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/clock.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

constexpr char kNoHostsFile[] = "未找到hosts文件";
constexpr char kSaveFailed[] = "保存Hosts文件失败。";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int g_writer_calls = 0;

bool CountingWriter(const std::string& path, const std::string& text) {
  ++g_writer_calls;
  return WriteHostsText(path, text);
}

// A hosts file in a folder of its own (never the machine's), and a clock that makes the
// settling wait after a rewrite instant.
class HostsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("krv_hosts_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    InstallClock(std::make_shared<FixedClock>(std::chrono::system_clock::now()));
    g_writer_calls = 0;
  }
  void TearDown() override {
    InstallClock(nullptr);
    fs::remove_all(folder_);
  }

  std::string HostsPath() const { return (folder_ / "hosts").string(); }
  CKrvFile Hosts(CKrvFile::HostsWriter writer = &CountingWriter) const {
    return CKrvFile(HostsPath(), writer);
  }
  // Every file of the folder but the hosts file: the backups left behind.
  int LeftoverFiles() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename() != "hosts") ++count;
    }
    return count;
  }

  fs::path folder_;
};

TEST_F(HostsFileTest, BindAppendsBareLowerCaseHostsAndDropsEmptyLines) {
  WriteBytes(HostsPath(), "127.0.0.1\tlocalhost\r\n\r\n# Comment\r\n");

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5",
                              "WWW.Example.com|shop.example.com:8080|blog.example.com/admin/a.php|"
                              "intranet|a|www.example.com"),
            "");

  EXPECT_EQ(ReadBytes(HostsPath()),
            "127.0.0.1\tlocalhost\r\n# Comment\r\n10.0.0.5\twww.example.com\r\n"
            "10.0.0.5\tshop.example.com\r\n10.0.0.5\tblog.example.com\r\n\r\n");
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, BindOfLinesAlreadyPresentLeavesFileUntouched) {
  const std::string hosts = "10.0.0.5\tWWW.Example.COM\n\n10.0.0.5\tshop.example.com\n";
  WriteBytes(HostsPath(), hosts);

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com|SHOP.example.com:81"), "");

  EXPECT_EQ(ReadBytes(HostsPath()), hosts);
  EXPECT_EQ(g_writer_calls, 0);
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, BindKeepsALineOfTheSameHostWithAnotherAddress) {
  WriteBytes(HostsPath(), "10.9.9.9\twww.example.com\r\n");

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), "");

  EXPECT_EQ(ReadBytes(HostsPath()),
            "10.9.9.9\twww.example.com\r\n10.0.0.5\twww.example.com\r\n\r\n");
}

TEST_F(HostsFileTest, BindWritesOnlyPlainHostNamesFromTheServersList) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n";
  WriteBytes(HostsPath(), hosts);

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5",
                              "evil.com\r\n6.6.6.6\tbank.example|evil.com\n6.6.6.6 bank.example|"
                              "a.com\t6.6.6.6|a.com b.com|a.com#x|例子.com|ok.example.com"),
            "");

  EXPECT_EQ(ReadBytes(HostsPath()), hosts + "10.0.0.5\tok.example.com\r\n\r\n");
}

TEST_F(HostsFileTest, BindRefusesABadAddress) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n";
  WriteBytes(HostsPath(), hosts);

  for (const char* ip : {"", "10.0.0.256", "10.0.0.5\n", "10.0.0.05"}) {
    EXPECT_EQ(Hosts().BindHosts(ip, "www.example.com"), "IP地址错误") << ip;
  }
  EXPECT_EQ(ReadBytes(HostsPath()), hosts);
}

TEST_F(HostsFileTest, MissingHostsFileIsReported) {
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), kNoHostsFile);
  EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), kNoHostsFile);

  fs::create_directory(HostsPath());
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), kNoHostsFile);
}

TEST_F(HostsFileTest, UnbindRemovesFirstTabSeparatedLineOfEachHost) {
  WriteBytes(HostsPath(),
             "127.0.0.1\tlocalhost\r\n10.0.0.5 www.example.com\r\n"
             "10.0.0.5\twww.example.com # bound\r\n10.0.0.5\tWWW.example.com\r\n\r\n"
             "10.0.0.6\twww.example.com\r\n10.0.0.5\tshop.example.com\r\n");

  EXPECT_EQ(Hosts().UnbindHosts("Www.Example.com/admin|SHOP.example.com:8080|nodot"), "");

  EXPECT_EQ(ReadBytes(HostsPath()),
            "127.0.0.1\tlocalhost\r\n10.0.0.5 www.example.com\r\n"
            "10.0.0.5\twww.example.com # bound\r\n10.0.0.6\twww.example.com\r\n\r\n");
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, UnbindOfUnknownHostsLeavesFileUntouched) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n\r\n";
  WriteBytes(HostsPath(), hosts);

  EXPECT_EQ(Hosts().UnbindHosts("www.example.com|localhost"), "");

  EXPECT_EQ(ReadBytes(HostsPath()), hosts);
  EXPECT_EQ(g_writer_calls, 0);
}

bool TruncatingWriter(const std::string& path, const std::string&) {
  WriteBytes(path, "127.0");
  return true;
}

bool FailingWriter(const std::string&, const std::string&) {
  return false;
}

TEST_F(HostsFileTest, FailedRewriteRestoresTheFileFromItsBackup) {
  struct Case {
    const char* name;
    CKrvFile::HostsWriter writer;
  };
  const Case cases[] = {
      {"written file too small", &TruncatingWriter},
      {"file could not be written", &FailingWriter},
  };
  const std::string hosts = "127.0.0.1\tlocalhost\r\n\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(HostsPath(), hosts);

    EXPECT_EQ(Hosts(c.writer).BindHosts("10.0.0.5", "www.example.com"), kSaveFailed);

    EXPECT_EQ(ReadBytes(HostsPath()), hosts);
    EXPECT_EQ(LeftoverFiles(), 0);
  }
}

TEST_F(HostsFileTest, UnbindingTheOnlyLineOfATinyFileCountsAsFailedSave) {
  const std::string hosts = "10.0.0.5\twww.example.com\r\n";
  WriteBytes(HostsPath(), hosts);

  EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), kSaveFailed);

  EXPECT_EQ(ReadBytes(HostsPath()), hosts);
  EXPECT_EQ(LeftoverFiles(), 0);
}

}  // namespace
}  // namespace krv
