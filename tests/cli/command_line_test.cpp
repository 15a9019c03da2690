/*
 * Checks the command-line surface of krvsafe: usage errors, command suggestions, help and version,
 * global options before or after the command, and the app folder taken from the environment. Also
 * checks JSON listings, the removal of terminal controls from server texts, the pager, failed
 * writes, protection and CDN status, place-name lookups, progress output, and the key settings of
 * KrvSafeClient.ini. Most tests run through CliTest or BoundCliTest, where the client is already
 * bound to a quiet peer. JsonTest adds parsing of standard output as JSON.
 */
#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <streambuf>

#include "admin/management_model.h"
#include "cli_fixture.h"
#include "foundation/files.h"
#include "foundation/scramble.h"
#include "krvsafe-peer/peer_state.h"
#include "krvsafe/text_table.h"
#include "storage/builtin_keys.h"
#include "system/ini_reader.h"
#include "system/loopback_http.h"

namespace krv::test {
namespace {

using Json = nlohmann::json;

using CommandLineTest = CliTest;

// Every case must fail with 2 before asking for a password or creating the configuration. Any
// prompt would be recorded by AnswerAtTerminal, so an empty record of prompts proves the parsing
// failed first.
TEST_F(CommandLineTest, BadUsageExitsTwoBeforeAnyPasswordOrFile) {
  const std::vector<std::vector<std::string>> cases = {
      {"--frob", "list"},
      {"help", "list", "bind"},
      {"bind", kServer, "--user", kUser, "--port", "abc"},
      {"bind", kServer, "--user", kUser, "--port", "70000"},
      {"bind", kServer, "--user", kUser, "--json"},
      {"unbind", kServer, "--json"},
      {"scan", "--json"},
      {"ip", "add", kServer, "--locate"},
      {"ip", "list", kServer, "--locate", "--no-locate"},
      {"ip", "list", kServer, "-x"},
      {"protect", "maybe", kServer},
      {"cdn", "status", kServer, "--hosts-file", "/tmp/hosts"},
      {"log", "fetch", kServer, "--json"},
      {"log", "days", kServer, "--all"},
      {"messages", kServer, "--page", "2", "--all"},
  };
  for (const auto& args : cases) {
    AnswerAtTerminal({kPassword});
    EXPECT_EQ(Run(args), 2) << args[0] << " " << args.back();
    EXPECT_EQ(out(), "") << args[0];
    EXPECT_NE(err(), "") << args[0];
    EXPECT_EQ(prompts(), "") << args[0] << " " << args.back();
  }
  EXPECT_FALSE(FileExists(temp_.File("KrvSafeClient.db")));
}

// A close typo gets one "did you mean" line, while an unrelated word gets none. The same holds
// after help, and standard error never grows beyond two lines.
TEST_F(CommandLineTest, AMistypedCommandGetsASuggestionNotTheWholeUsage) {
  const struct {
    std::string typed;
    std::string suggestion;
  } cases[] = {{"lsit", "did you mean \"list\"?"},
               {"messgaes", "did you mean \"messages\"?"},
               {"bnd", "did you mean \"bind\"?"},
               {"frobnicate", ""}};
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.typed}, std::vector<std::string>{"help", c.typed}}) {
      EXPECT_EQ(Run(args), 2) << c.typed;
      EXPECT_EQ(out(), "");
      EXPECT_NE(err().find("unknown command \"" + c.typed + "\""), std::string::npos) << err();
      if (c.suggestion.empty()) {
        EXPECT_EQ(err().find("did you mean"), std::string::npos) << err();
      } else {
        EXPECT_NE(err().find(c.suggestion), std::string::npos) << err();
      }
      const std::string told = err();
      EXPECT_LE(std::count(told.begin(), told.end(), '\n'), 2) << told;
    }
  }
}

// Help and version go to standard output with exit 0, even after a command such as list, and never
// create the configuration.
TEST_F(CommandLineTest, HelpAndVersionWhereverTheyAreAsked) {
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"ip", "list", kServer, "-h"}, "usage: krvsafe ip list SERVER"},
      {{"help", "bind"}, "usage: krvsafe bind IP --user U"},
      {{"--help", "log"}, "usage: krvsafe log days"},
      {{"help"}, "-V, --version"},
      {{"-h"}, "krvsafe help COMMAND"},
      {{"-V"}, "krvsafe 4.0.0\n"},
      {{"--version"}, "krvsafe 4.0.0\n"},
      {{"list", "--version"}, "krvsafe 4.0.0\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 0) << c.args[0];
    EXPECT_NE(out().find(c.expected), std::string::npos) << out();
    EXPECT_EQ(err(), "");
  }
  EXPECT_FALSE(FileExists(temp_.File("KrvSafeClient.db")));
}

using GlobalOptionTest = BoundCliTest;

TEST_F(GlobalOptionTest, GlobalOptionsComeBeforeOrAfterTheCommand) {
  // Calls cli::Run directly so that --app-dir comes before the command. The second call uses the
  // --app-dir=PATH form.
  EXPECT_EQ(cli::Run({"--app-dir", temp_.path(), "list"}, in_, out_, err_, host_), 0) << err();
  EXPECT_NE(out().find("127.0.0.1"), std::string::npos) << out();
  out_.str("");
  EXPECT_EQ(cli::Run({"--json", "--app-dir=" + temp_.path(), "list"}, in_, out_, err_, host_), 0);
  EXPECT_EQ(Json::parse(out())["servers"].size(), 1u) << out();
  EXPECT_EQ(Run({"--yes", "unbind", kServer}), 0) << err();
  EXPECT_EQ(StoredRecord(kServer), "");
}

// With no --app-dir, KRVSAFE_APP_DIR names the folder. The variable is restored or removed right
// after the run, so later tests do not see it.
TEST_F(GlobalOptionTest, TheEnvironmentNamesTheAppFolderWhenTheCommandLineDoesNot) {
  const char* saved = std::getenv("KRVSAFE_APP_DIR");
  const std::string before = saved != nullptr ? saved : "";
  setenv("KRVSAFE_APP_DIR", temp_.path().c_str(), 1);
  const int code = cli::Run({"list"}, in_, out_, err_, host_);
  if (saved != nullptr) {
    setenv("KRVSAFE_APP_DIR", before.c_str(), 1);
  } else {
    unsetenv("KRVSAFE_APP_DIR");
  }
  EXPECT_EQ(code, 0) << err();
  EXPECT_NE(out().find("127.0.0.1"), std::string::npos) << out();
}

// --yes does not answer the error question, so a failed bind with a wrong password still saves
// nothing.
TEST_F(GlobalOptionTest, AWrongPasswordWithYesSavesNothing) {
  ASSERT_EQ(Run({"unbind", kServer, "--yes"}), 0) << err();
  EXPECT_EQ(Bind(kServer, server_->port(), {"--yes"}, "wrong"), 1);
  EXPECT_NE(err().find(Utf8("发生错误：")), std::string::npos) << err();
  EXPECT_NE(err().find("answered no (use --save-on-error"), std::string::npos) << err();
  EXPECT_EQ(StoredRecord(kServer), "");
}

class JsonTest : public BoundCliTest {
 protected:
  Json Document() const { return Json::parse(out()); }
};

// Queues 33 notices and one day log, then reads every JSON listing back and checks its field names
// and values.
TEST_F(JsonTest, EveryListingReadsBackWithStableFields) {
  server_->UpdateState([](peer::PeerState& state) { state.server_note = "主站"; });
  for (int i = 1; i <= 33; ++i) {
    server_->QueueNotice("2024-05-03 09:00:00 svc ops event" + std::to_string(i));
  }
  ASSERT_TRUE(server_->SetDayLog("2024-05-01", "2024-05-01 09:00:00 svc ops 重启\r\n"));

  ASSERT_EQ(Run({"scan", "--once", "--json"}), 0) << err();
  Json scan = Document();
  ASSERT_EQ(scan["servers"].size(), 1u) << out();
  EXPECT_EQ(scan["servers"][0]["address"], "127.0.0.1");
  EXPECT_EQ(scan["servers"][0]["state"], Utf8("正常"));
  // The scan reports all 33 notices; in the listed text, the server address is put in front.
  EXPECT_EQ(scan["notifications"].size(), 33u);
  EXPECT_EQ(scan["notifications"][0]["text"], Utf8("[127.0.0.1]:opsevent1"));
  // The fourth notice pops up and the fifth does not.
  EXPECT_EQ(scan["notifications"][3]["popup"], true);
  EXPECT_EQ(scan["notifications"][4]["popup"], false);
  EXPECT_EQ(scan["failed"], false);

  ASSERT_EQ(Run({"list", "--json"}), 0) << err();
  EXPECT_EQ(Document()["servers"][0]["note"], Utf8("主站")) << out();
  EXPECT_EQ(Document()["servers"][0]["last_contact"], Utf8(GetDateTimeText()));

  ASSERT_EQ(Run({"ip", "list", kServer, "--json"}), 0) << err();
  ASSERT_EQ(Document()["ips"].size(), 1u) << out();
  EXPECT_EQ(Document()["ips"][0]["address"], "127.0.0.1");
  EXPECT_EQ(Document()["ips"][0]["this_client"], true);
  EXPECT_EQ(Document()["ips"][0]["validity"], Utf8("永久"));

  ASSERT_EQ(Run({"log", "days", kServer, "--json"}), 0) << err();
  EXPECT_EQ(Document()["days"][0]["day"], "2024-05-01") << out();
  EXPECT_EQ(Document()["days"][0]["cached"], true);
  // The download of the missing day was told, not done silently.
  EXPECT_NE(err().find("fetched the log of 2024-05-01: "), std::string::npos) << err();

  ASSERT_EQ(Run({"log", "show", kServer, "2024-05-01", "--json"}), 0) << err();
  ASSERT_EQ(Document()["entries"].size(), 1u) << out();
  EXPECT_EQ(Document()["entries"][0]["details"], Utf8("重启"));
  EXPECT_EQ(Document()["page"], 1);

  ASSERT_EQ(Run({"messages", kServer, "--json"}), 0) << err();
  // Thirty entries per page, so 33 entries make 2 pages. --all returns all 33 and drops the page
  // field.
  EXPECT_EQ(Document()["entries"].size(), 30u);
  EXPECT_EQ(Document()["pages"], 2);
  ASSERT_EQ(Run({"messages", kServer, "--json", "--all"}), 0) << err();
  ASSERT_EQ(Document()["entries"].size(), 33u);
  EXPECT_EQ(Document()["entries"][32]["number"], "33");
  EXPECT_FALSE(Document().contains("page"));
  ASSERT_EQ(Run({"messages", kServer, "--all"}), 0) << err();
  // Without --json, --all still prints the last entry number.
  EXPECT_NE(out().find("33 "), std::string::npos) << out();
}

// A server that writes terminal controls into everything it hands out: a clipboard
// write (OSC 52), a screen clear, a title change, and a line break that would start a
// forged row.
TEST_F(JsonTest, ServerTextsNeverReachTheTerminalRaw) {
  // The text holds escape, bell and carriage-return bytes and a line break followed by "FORGED".
  const std::string hostile = "x\x1b]52;c;ZXZpbA==\x07\x1b[2J\x1b]0;owned\x07\r\nFORGED row";
  server_->UpdateState([&](peer::PeerState& state) { state.server_note = "web" + hostile; });
  server_->QueueNotice("2024-05-03 09:00:00 svc ops " + hostile);
  ASSERT_TRUE(server_->SetDayLog("2024-05-03", "2024-05-03 09:00:00 svc ops " + hostile + "\r\n"));
  ASSERT_EQ(Run({"scan", "--once"}), 0) << err();
  std::string shown = out() + err();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"},
                                               {"messages", kServer},
                                               {"log", "show", kServer},
                                               {"messages", kServer, "--json"},
                                               {"list", "--json"}}) {
    EXPECT_EQ(Run(args), 0) << args[0] << err();
    shown += out() + err();
  }
  // None of the three control bytes may reach the output from any listing, plain or JSON.
  for (const char control : {'\x1b', '\x07', '\r'}) {
    EXPECT_EQ(shown.find(control), std::string::npos) << static_cast<int>(control) << shown;
  }
  EXPECT_EQ(shown.find("\nFORGED"), std::string::npos) << shown;
  // The escape shows up as cli::kUnsafeMark followed by the rest of the sequence, so it stays
  // visible but is inert.
  EXPECT_NE(shown.find(std::string(cli::kUnsafeMark) + "]52;c;"), std::string::npos) << shown;
  // The logs keep what the server sent.
  EXPECT_NE(ReadRawFile(GetLogDir() + "msg2024-05-03(127.0.0.1).log").find("\x1b]52;c;"),
            std::string::npos);
}

// The pager is a shell command that writes to a file, so paged output lands there and standard
// output stays empty. Output that is not a terminal, --no-pager and JSON are printed directly.
TEST_F(JsonTest, LongOutputGoesThroughThePagerOnlyOnATerminal) {
  const std::string paged = temp_.File("paged.txt");
  const struct {
    bool terminal;
    std::vector<std::string> args;
    bool through_pager;
  } cases[] = {{true, {"list"}, true},
               {true, {"list", "--no-pager"}, false},
               {false, {"list"}, false},
               {true, {"--no-pager", "list", "--json"}, false},
               {true, {"ip", "list", kServer}, true}};
  for (const auto& c : cases) {
    DeleteFileQuiet(paged);
    host_.output_is_terminal = c.terminal;
    host_.pager = "cat > '" + paged + "'";
    ASSERT_EQ(Run(c.args), 0) << err();
    const std::string shown = c.through_pager ? ReadRawFile(paged) : out();
    EXPECT_NE(shown.find("127.0.0.1"), std::string::npos) << c.args[0] << c.terminal;
    EXPECT_EQ(c.through_pager ? out() : ReadRawFile(paged), "") << c.args[0] << c.terminal;
  }
  // A pager that is not installed: the output is printed all the same.
  host_.output_is_terminal = true;
  host_.pager = "no-such-pager-krvsafe";
  ASSERT_EQ(Run({"list"}), 0) << err();
  EXPECT_NE(out().find("127.0.0.1"), std::string::npos) << out();
}

// Standard output on a full disk (as /dev/full is).
class FullDeviceBuffer : public std::streambuf {
 protected:
  // Every write fails with ENOSPC, as it would on a full disk.
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
};

// Listings, version and help must each exit 1 and say the output could not be written.
TEST_F(JsonTest, OutputThatCannotBeWrittenFailsTheRun) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, {"messages", kServer}, {"--version"}, {"help"}}) {
    FullDeviceBuffer full;
    std::ostream out(&full);
    std::vector<std::string> with_folder = args;
    with_folder.push_back("--app-dir=" + temp_.path());
    // help is run without --app-dir.
    if (args[0] == "help") with_folder.pop_back();
    EXPECT_EQ(cli::Run(with_folder, in_, out, err_, host_), 1) << args[0];
    EXPECT_NE(err_.str().find("krvsafe: cannot write the output"), std::string::npos) << err_.str();
    err_.str("");
  }
}

TEST_F(JsonTest, StatusOfProtectionAndCdn) {
  ASSERT_EQ(Run({"protect", "status", kServer}), 0) << err();
  // The peer starts with protection on.
  EXPECT_EQ(out(), "protection on\n");
  ASSERT_EQ(Run({"protect", "off", kServer, "--yes"}), 0) << err();
  ASSERT_EQ(Run({"protect", "status", kServer}), 0) << err();
  // Switched off as the window does it: for an hour.
  EXPECT_EQ(out(), "protection off: " + Utf8(MakeProtectionLabel("60")) + "\n");

  server_->UpdateState([](peer::PeerState& state) { state.cdn_domains = {"www.example.com"}; });
  WriteRawFile(temp_.File("hosts"), "127.0.0.1\tlocalhost\r\n");
  // The hosts file holds only a localhost line, so CDN reads as off until cdn on is run with that
  // file.
  ASSERT_EQ(Run({"cdn", "status", kServer}), 0) << err();
  EXPECT_EQ(out(), "cdn off\n");
  ASSERT_EQ(Run({"cdn", "on", kServer, "--hosts-file", temp_.File("hosts"), "--yes"}), 0) << err();
  ASSERT_EQ(Run({"cdn", "status", kServer}), 0) << err();
  EXPECT_EQ(out(), "cdn on\n");
}

// The lookups go to the service named in the app folder's own KrvSafeClient.ini, and
// only when asked for.
TEST_F(JsonTest, PlaceNamesOnlyWithLocateFromTheAppFoldersServices) {
  // A local HTTP service answers every lookup with one place name, and counts the requests it
  // receives.
  LoopbackHttpServer service(
      [](const HttpRequest&) { return ReplyWithLength(200, "<addr>本地网络</addr>"); });
  ASSERT_TRUE(CIniReader(temp_.File("KrvSafeClient.ini"))
                  .WriteValue(service.HostPort(), "LocationHost", "Services"));
  // Without --locate, no name is shown and no request is sent. With --locate, there is exactly one
  // request and the name appears in brackets after the address.
  ASSERT_EQ(Run({"ip", "list", kServer}), 0) << err();
  EXPECT_EQ(out().find(Utf8("本地网络")), std::string::npos) << out();
  EXPECT_TRUE(service.Requests().empty());
  ASSERT_EQ(Run({"ip", "list", kServer, "--locate"}), 0) << err();
  EXPECT_NE(out().find(Utf8("127.0.0.1（本地网络）")), std::string::npos) << out();
  EXPECT_EQ(service.Requests().size(), 1u);
}

}  // namespace
}  // namespace krv::test

namespace krv::test {
namespace {

// Progress is for a person watching: only when standard error is a terminal.
TEST_F(GlobalOptionTest, ScanProgressOnlyOnATerminal) {
  // A second server on a dead port is saved, so a scan covers two servers, one of which fails, and
  // exits 1.
  ASSERT_EQ(Bind("127.0.0.5", DeadPort(), {"--save-on-error"}), 0) << err();
  for (const bool terminal : {false, true}) {
    host_.error_is_terminal = terminal;
    ASSERT_EQ(Run({"scan", "--once"}), 1);
    // Counting lines and the final clearing sequence appear on standard error only for a terminal,
    // and never on standard output.
    for (const std::string shown : {"\rscanned 1/2 servers", "\rscanned 2/2 servers", "\r\x1b[K"}) {
      EXPECT_EQ(err().find(shown) != std::string::npos, terminal) << err();
    }
    EXPECT_EQ(out().find("scanned"), std::string::npos) << out();
  }
}

}  // namespace
}  // namespace krv::test

namespace krv::test {
namespace {

// Every download is told with its size, on a terminal also while it runs.
TEST_F(GlobalOptionTest, DownloadsAreToldOnStandardError) {
  for (const bool terminal : {false, true}) {
    // The day log is set before each round, so both rounds have a log to fetch and report.
    ASSERT_TRUE(server_->SetDayLog("2024-05-01", "2024-05-01 09:00:00 svc ops x\r\n"));
    host_.error_is_terminal = terminal;
    ASSERT_EQ(Run({"log", "fetch", kServer, "--yes"}), 0) << err();
    EXPECT_NE(err().find("fetched the log of 2024-05-01: "), std::string::npos) << err();
    // The clearing sequence of live progress appears only on a terminal, while the final size line
    // appears either way.
    EXPECT_EQ(err().find("\r\x1b[K") != std::string::npos, terminal) << err();
    EXPECT_EQ(out().find("fetched"), std::string::npos) << out();
  }
}

}  // namespace
}  // namespace krv::test

namespace krv::test {
namespace {

// The key settings of the app folder's own KrvSafeClient.ini are in force from the first
// file the run touches: a configuration made under an overridden key can't be read
// once the override is gone.
TEST_F(CommandLineTest, TheAppFoldersSecuritySettingsMakeTheConfiguration) {
  const std::string ini = temp_.File("KrvSafeClient.ini");
  // Stores a scrambled configuration key in the app folder's ini file. The bind and list that
  // follow create and read the configuration under it.
  ASSERT_TRUE(CIniReader(ini).WriteValue(
      ScrambleText("0123456789abcdef", kBuiltinKeyK1, kBuiltinKeyK2, kBuiltinKeyInitial),
      "ConfigKeyConstant", "Security"));
  ASSERT_EQ(BindPeer(), 0) << err();
  ASSERT_EQ(Run({"list"}), 0) << err();
  // Clearing the setting changes the key, so the same configuration can no longer be read and list
  // exits 1.
  ASSERT_TRUE(CIniReader(ini).WriteValue("", "ConfigKeyConstant", "Security"));
  EXPECT_EQ(Run({"list"}), 1);
  EXPECT_NE(err().find("cannot read the configuration"), std::string::npos) << err();
}

}  // namespace
}  // namespace krv::test
