#include "storage/hosts_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

constexpr char kNoHostsFile[] = "未找到hosts文件";
constexpr char kSaveFailed[] = "保存Hosts文件失败。";

int g_writer_calls = 0;

bool CountingWriter(const std::string& path, const std::string& text) {
  ++g_writer_calls;
  return WriteHostsText(path, text);
}

// A hosts file in a folder of its own (never the machine's), and a fixed clock that makes
// the settling wait after a rewrite instant.
class HostsFileTest : public test::TempDirTest {
 protected:
  void SetUp() override { g_writer_calls = 0; }

  std::string HostsPath() const { return temp_.File("hosts"); }
  CKrvFile Hosts(CKrvFile::HostsWriter writer = &CountingWriter) const {
    return CKrvFile(HostsPath(), writer);
  }
  // Every file of the folder but the hosts file: the backups left behind.
  int LeftoverFiles() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      if (entry.path().filename() != "hosts") ++count;
    }
    return count;
  }

  test::ScopedClock clock_{2026, 3, 7, 9, 5, 0};
};

TEST(HostsFilePathTest, DefaultIsTheMachinesHostsFile) {
  EXPECT_EQ(CKrvFile().HostsPath(), "/etc/hosts");
}

TEST_F(HostsFileTest, BindAppendsBareLowerCaseHostsAndDropsEmptyLines) {
  test::WriteRawFile(HostsPath(), "127.0.0.1\tlocalhost\r\n\r\n# Comment\r\n");

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5",
                              "WWW.Example.com|shop.example.com:8080|blog.example.com/admin/a.php|"
                              "intranet|a|www.example.com"),
            "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()),
            "127.0.0.1\tlocalhost\r\n# Comment\r\n10.0.0.5\twww.example.com\r\n"
            "10.0.0.5\tshop.example.com\r\n10.0.0.5\tblog.example.com\r\n\r\n");
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, BindOfLinesAlreadyPresentLeavesFileUntouched) {
  const std::string hosts = "10.0.0.5\tWWW.Example.COM\n\n10.0.0.5\tshop.example.com\n";
  test::WriteRawFile(HostsPath(), hosts);

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com|SHOP.example.com:81"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
  EXPECT_EQ(g_writer_calls, 0);
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, BindKeepsALineOfTheSameHostWithAnotherAddress) {
  test::WriteRawFile(HostsPath(), "10.9.9.9\twww.example.com\r\n");

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()),
            "10.9.9.9\twww.example.com\r\n10.0.0.5\twww.example.com\r\n\r\n");
}

TEST_F(HostsFileTest, BindWritesOnlyPlainHostNamesFromTheServersList) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  EXPECT_EQ(Hosts().BindHosts("10.0.0.5",
                              "evil.com\r\n6.6.6.6\tbank.example|evil.com\n6.6.6.6 bank.example|"
                              "a.com\t6.6.6.6|a.com b.com|a.com#x|例子.com|ok.example.com"),
            "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts + "10.0.0.5\tok.example.com\r\n\r\n");
}

TEST_F(HostsFileTest, BindRefusesABadAddress) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  for (const char* ip : {"", "10.0.0.256", "10.0.0.5\n", "10.0.0.05"}) {
    EXPECT_EQ(Hosts().BindHosts(ip, "www.example.com"), "IP地址错误") << ip;
  }
  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
}

TEST_F(HostsFileTest, MissingHostsFileIsReported) {
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), kNoHostsFile);
  EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), kNoHostsFile);

  fs::create_directory(HostsPath());
  EXPECT_EQ(Hosts().BindHosts("10.0.0.5", "www.example.com"), kNoHostsFile);
}

TEST_F(HostsFileTest, UnbindRemovesFirstTabSeparatedLineOfEachHost) {
  test::WriteRawFile(HostsPath(),
                     "127.0.0.1\tlocalhost\r\n10.0.0.5 www.example.com\r\n"
                     "10.0.0.5\twww.example.com # bound\r\n10.0.0.5\tWWW.example.com\r\n\r\n"
                     "10.0.0.6\twww.example.com\r\n10.0.0.5\tshop.example.com\r\n");

  EXPECT_EQ(Hosts().UnbindHosts("Www.Example.com/admin|SHOP.example.com:8080|nodot"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()),
            "127.0.0.1\tlocalhost\r\n10.0.0.5 www.example.com\r\n"
            "10.0.0.5\twww.example.com # bound\r\n10.0.0.6\twww.example.com\r\n\r\n");
  EXPECT_EQ(LeftoverFiles(), 0);
}

TEST_F(HostsFileTest, UnbindOfUnknownHostsLeavesFileUntouched) {
  const std::string hosts = "127.0.0.1\tlocalhost\r\n\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  EXPECT_EQ(Hosts().UnbindHosts("www.example.com|localhost"), "");

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
  EXPECT_EQ(g_writer_calls, 0);
}

bool TruncatingWriter(const std::string& path, const std::string&) {
  test::WriteRawFile(path, "127.0");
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
    test::WriteRawFile(HostsPath(), hosts);

    EXPECT_EQ(Hosts(c.writer).BindHosts("10.0.0.5", "www.example.com"), kSaveFailed);

    EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
    EXPECT_EQ(LeftoverFiles(), 0);
  }
}

TEST_F(HostsFileTest, UnbindingTheOnlyLineOfATinyFileCountsAsFailedSave) {
  const std::string hosts = "10.0.0.5\twww.example.com\r\n";
  test::WriteRawFile(HostsPath(), hosts);

  EXPECT_EQ(Hosts().UnbindHosts("www.example.com"), kSaveFailed);

  EXPECT_EQ(test::ReadRawFile(HostsPath()), hosts);
  EXPECT_EQ(LeftoverFiles(), 0);
}

}  // namespace
}  // namespace krv
