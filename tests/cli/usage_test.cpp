/*
 * Checks how the command line handles misuse, and the terminal helpers the CLI builds on. Bad
 * usage must exit 2, write only to standard error and never echo a secret, while help exits 0 on
 * standard output. TextTable pads columns by display width. TerminalPrompter answers from
 * assume-yes or an ask function, and it holds information messages until Flush. SignalStop turns
 * SIGINT into a wake-up and puts back the previous handler when it goes out of scope.
 */
#include <signal.h>

#include <optional>

#include "cli_fixture.h"
#include "krvsafe/signal_stop.h"
#include "krvsafe/terminal_prompter.h"
#include "krvsafe/text_table.h"

namespace krv::test {
namespace {

using UsageTest = CliTest;

// The cases mix unknown commands, surplus or missing operands and malformed option values. Several
// carry "secret" inline, so the check on standard error shows such a value is never repeated.
TEST_F(UsageTest, BadUsageExitsTwoBeforeTouchingAnything) {
  const std::vector<std::vector<std::string>> cases = {
      {"frobnicate"},
      {"list", "extra"},
      {"bind"},
      {"bind", kServer, "--password", "secret"},
      {"bind", kServer, "--password=secret", "--user", kUser},
      {"bind", kServer, "--port", "822"},
      {"bind", kServer, "--user", kUser, "--keep-password"},
      {"bind", kServer, "--user", kUser},
      {"bind", kServer, "--user", kUser, "--update", "--ip-notify", "maybe"},
      {"scan", "--twice"},
      {"ip", "frob", kServer},
      {"ip", "del", kServer},
      {"ip", "list", kServer, "10.0.0.1"},
      {"ip", "list", kServer, "--forever"},
      {"protect", "maybe", kServer},
      {"cdn", "on", kServer, "--hosts-file"},
      {"log", "show", kServer, "2024-13-01"},
      {"log", "days", kServer, "--page", "2"},
      {"log", "show", "local", "--page", "0"},
      {"log", "fetch", "local"},
      {"messages", kServer, "--kind", "sms"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_EQ(out(), "") << args[0];
    EXPECT_FALSE(err().empty()) << args[0];
    EXPECT_EQ(err().find("secret"), std::string::npos) << err();
  }
  // An empty server list proves that none of the bind cases stored anything.
  EXPECT_EQ(GetServerList(), "");
  // Calling Run with no arguments at all also counts as bad usage.
  EXPECT_EQ(cli::Run({}, in_, out_, err_), 2);
}

TEST_F(UsageTest, HelpGoesToStandardOutput) {
  for (const char* command :
       {"list", "bind", "unbind", "scan", "ip", "protect", "cdn", "log", "messages", "settings"}) {
    EXPECT_EQ(Run({command, "--help"}), 0) << command;
    EXPECT_NE(out().find(std::string("usage: krvsafe ") + command), std::string::npos) << out();
    EXPECT_NE(out().find("--app-dir DIR"), std::string::npos);
  }
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out().find(Utf8("Korvan·Tesmo")), std::string::npos) << out();
}

TEST(TextTableTest, ChineseCharactersTakeTwoCells) {
  EXPECT_EQ(cli::MeasureDisplayWidth("ab"), 2);
  EXPECT_EQ(cli::MeasureDisplayWidth(Utf8("状态")), 4);
  EXPECT_EQ(cli::MeasureDisplayWidth(Utf8("（本机）")), 8);
  cli::TextTable table({"ID", "状态", "x"});
  table.AddRow({"1", " 正常", ""});
  table.AddRow({"10", " 连接失败", "y"});
  std::ostringstream out;
  table.Write(out);
  // Each CJK character takes two cells, so the status column's widest cell, "连接失败", is 8 cells and
  // the column is 8+2=10 wide; the header "状态" (4 cells) is therefore followed by six blanks.
  // Leading blanks of cells are dropped, and the padding after a row's last non-empty cell is too.
  EXPECT_EQ(out.str(), Utf8("ID  状态      x\n1   正常\n10  连接失败  y\n"));
}

TEST(TerminalPrompterTest, QuestionsAreAnsweredByYesByThePersonOrRefused) {
  struct Case {
    bool assume_yes;
    bool interactive;
    std::optional<std::string> typed;  // nullopt: the terminal's input ended
    bool expected;
  };
  // Assume-yes says yes without asking. Without it and without a terminal the answer is no, even
  // though "y" would have been typed. At a terminal, "y" and " YES" are accepted (blanks and case
  // are ignored), while an empty line or ended input refuse.
  for (const Case& c : {Case{true, false, "", true}, Case{false, false, "y", false},
                        Case{false, true, "y", true}, Case{false, true, " YES", true},
                        Case{false, true, "", false}, Case{false, true, std::nullopt, false}}) {
    std::ostringstream out;
    std::ostringstream err;
    std::string asked;
    cli::AskFunction ask;
    if (c.interactive) {
      ask = [&](std::string_view prompt, bool secret, std::string& line) {
        EXPECT_FALSE(secret);
        asked = prompt;
        if (c.typed) line = *c.typed;
        return c.typed.has_value();
      };
    }
    cli::TerminalPrompter prompter(out, err, c.assume_yes, ask);
    EXPECT_EQ(prompter.AskYesNo("Korvan", "确定吗？"), c.expected) << c.typed.value_or("(end)");
    // Asked at the terminal when a person is there, else told on standard error.
    const std::string& shown = c.interactive && !c.assume_yes ? asked : err.str();
    // The question text begins the prompt when a person is asked, and begins the standard error
    // text otherwise.
    EXPECT_TRUE(shown.starts_with(Utf8("确定吗？"))) << shown;
    EXPECT_EQ(out.str(), "");
  }
}

TEST(TerminalPrompterTest, InformationFollowsTheOutcomeAndProblemsGoToErrorAtOnce) {
  std::ostringstream out;
  std::ostringstream err;
  cli::TerminalPrompter prompter(out, err, false, {});
  prompter.ShowMessage("Korvan", PromptIcon::Information, "设置成功！");
  prompter.ShowMessage("Korvan", PromptIcon::Warning, "注意");
  // A warning is written to standard error at once, while the information message stays held.
  EXPECT_EQ(err.str(), Utf8("注意\n"));
  prompter.Flush(false);
  EXPECT_EQ(out.str(), Utf8("设置成功！\n"));
  prompter.ShowMessage("Korvan", PromptIcon::Information, "添加失败");
  // Flush(true) sends the held information to standard error instead of standard output.
  prompter.Flush(true);
  EXPECT_EQ(err.str(), Utf8("注意\n添加失败\n"));
}

TEST(SignalStopTest, ASignalWakesTheWaiterInsteadOfEndingTheProcess) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  {
    cli::SignalStop stop;
    // With the SignalStop alive, raising SIGINT does not end the process, and Wait returns because
    // the signal was caught. Once the object leaves scope, the old handler is back.
    raise(SIGINT);
    stop.Wait();
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace krv::test
