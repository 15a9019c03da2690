// The main window's rows, which list and scan print, and the deletion behind unbind.
#include "monitor/server_list.h"

#include "cli_fixture.h"
#include "system/ini_reader.h"

namespace krv::test {
namespace {

class ServerListTest : public TempDirTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteDefaultConfiguration());
    SetServerList("|||" + MakeNewServerRecord("10.0.0.1", 822, "a", "p") +
                  "<softver>3.2</softver><lasttime>2024-01-02 03:04:05</lasttime>" + "|||" +
                  MakeNewServerRecord("10.0.0.2", 822, "b", "p"));
    ASSERT_TRUE(SaveConfiguration());
    CIniReader ini(GetSettingsIniPath());
    ini.SetUpTime("10.0.0.1", "2024-05-01 00:00:00");
    ini.SetUpTime("10.0.0.2", "2024-05-02 00:00:00");
    ini.SetServerNote("10.0.0.2", "db");
  }
};

TEST_F(ServerListTest, RowsTakeTheRecordsLastTimeBeforeTheIniAndTheNoteFromTheIni) {
  const std::vector<ServerListRow> rows = ListServerRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (ServerListRow{"1", " 10.0.0.1", " -", " 2024-01-02 03:04:05", " 3.2", " "}));
  EXPECT_EQ(rows[1],
            (ServerListRow{"2", " 10.0.0.2（db）", " -", " 2024-05-02 00:00:00", " ", " db"}));
  EXPECT_EQ(MakeServerCountLabel(rows.size()), "正在监听的服务器列表（2个）：");
}

TEST_F(ServerListTest, DeletingAsksWithTheCellRebuildsTheListAndLogs) {
  struct Answer : Prompter {
    bool yes = false;
    std::string asked;
    void ShowMessage(std::string_view, PromptIcon, std::string_view) override {}
    bool AskYesNo(std::string_view, std::string_view text) override {
      asked = text;
      return yes;
    }
  } prompter;
  EXPECT_EQ(DeleteServerBinding(" 10.0.0.2（db）", prompter), DeleteBindingOutcome::kDeclined);
  EXPECT_EQ(prompter.asked, "确定要删除  10.0.0.2（db） 的IP绑定吗？");
  prompter.yes = true;
  EXPECT_EQ(DeleteServerBinding(" 10.0.0.2（db）", prompter), DeleteBindingOutcome::kDeleted);
  EXPECT_EQ(GetServerList(), "|||" + FindServerRecord("10.0.0.1"));
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(FindServerRecord("10.0.0.2"), "");
  EXPECT_NE(ReadRawFile(GetLogDir() + "sys" + GetDateText() + ".log").find("删除绑定：10.0.0.2"),
            std::string::npos);
  EXPECT_EQ(DeleteServerBinding(" 10.0.0.9", prompter), DeleteBindingOutcome::kNone);
  EXPECT_EQ(DeleteServerBinding("  ", prompter), DeleteBindingOutcome::kNone);
}

}  // namespace
}  // namespace krv::test
