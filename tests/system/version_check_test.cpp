/*
 * Tests the update check from reply text to prompt. ParseVersionReply pulls the version, update
 * page and description out of the three tags. EvaluateVersionReply compares that version with the
 * running 4.0.0 and builds the message plus the page to open on Yes. CheckForNewVersion fetches
 * the reply over HTTP before evaluating it. Services and Reply build the inputs, and a loopback
 * server stands in for the update host in the network tests.
 */
#include "system/version_check.h"

#include <gtest/gtest.h>

#include "loopback_http.h"

namespace krv {
namespace {

// Only the update host varies; the network tests pass the loopback peer's host and port here so
// the request reaches it.
MakerServices Services(const std::string& update_host = "update.example.com") {
  MakerServices services;
  services.update_host = update_host;
  services.web_host = "www.example.com";
  return services;
}

std::string Reply(const std::string& version, const std::string& page = "",
                  const std::string& about = "") {
  return "<KRVVersion>" + version + "</KRVVersion><KRVUpdateUrl>" + page +
         "</KRVUpdateUrl><KRVUpdateAbout>" + about + "</KRVUpdateAbout>";
}

TEST(VersionCheckTest, ParsesTheReplyAndItsParagraphs) {
  // The expected description shows <p> turning into a blank line and <br> into a single newline.
  const VersionReply parsed = ParseVersionReply(Reply("4.1.0", "http://x/", "修复<p>新增<br>改进"));
  EXPECT_EQ(parsed.version, "4.1.0");
  EXPECT_EQ(parsed.update_page, "http://x/");
  EXPECT_EQ(parsed.description, "修复\n\n新增\n改进");
}

TEST(VersionCheckTest, ComparesVersionsAsText) {
  struct Case {
    const char* version;
    bool newer;
  } cases[] = {{"4.0.0", false}, {"4.0.1", true}, {"10.0.0", false},
               {"3.9.9", false}, {"5.0", true},   {"4.0.0.1", true}};
  for (const Case& c : cases) {
    const auto prompt = EvaluateVersionReply(Reply(c.version), Services());
    ASSERT_TRUE(prompt.has_value()) << c.version;
    // Yes/No buttons mark the newer case; older and equal versions still get a prompt, with the
    // same caption and icon.
    EXPECT_EQ(prompt->message.buttons == MessageButtons::YesNo, c.newer) << c.version;
    EXPECT_EQ(prompt->message.caption, "Korvan·Tesmo");
    EXPECT_EQ(prompt->message.icon, MessageIcon::Information);
    if (!c.newer) {
      EXPECT_EQ(prompt->message.text, "当前版本:4.0.0 已经是最新版本，无需升级。");
      EXPECT_EQ(prompt->page_on_yes, "");
    }
  }
}

TEST(VersionCheckTest, UnusableVersionShowsNothing) {
  // Each of these replies yields no prompt at all, not even the up-to-date message; "400" is
  // refused as a version as well.
  for (const char* reply : {"", "\r\n<html>error</html>", "<KRVVersion></KRVVersion>",
                            "<KRVVersion>400</KRVVersion>"}) {
    EXPECT_EQ(EvaluateVersionReply(reply, Services()), std::nullopt) << reply;
  }
}

TEST(VersionCheckTest, NewVersionAsksWithTheDescription) {
  const auto prompt = EvaluateVersionReply(
      Reply("4.0.1", "https://update.example.com/4.0.1.html", "修复<br>提速"), Services());
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->message.text,
            "发现新版本:4.0.1\n\n 升级描述:\n 修复\n提速\n\n是否查看新的版本？");
  EXPECT_EQ(prompt->page_on_yes, "https://update.example.com/4.0.1.html");
}

TEST(VersionCheckTest, OnlyWebAddressesAreOpenedElseTheHomePage) {
  struct Case {
    const char* page;
    const char* opened;
  } cases[] = {
      {"http://a.example.com/new", "http://a.example.com/new"},
      {"https://a.example.com/new", "https://a.example.com/new"},
      {"a.example.com/new", "https://www.example.com/"},
      {"", "https://www.example.com/"},
      // A reply naming a local program must not get it started.
      {"/bin/sh -c x http://a.example.com", "https://www.example.com/"},
      {"file:///tmp/x?https://", "https://www.example.com/"},
  };
  for (const Case& c : cases) {
    const auto prompt = EvaluateVersionReply(Reply("9.0.0", c.page), Services());
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->page_on_yes, c.opened) << c.page;
  }
}

TEST(VersionCheckTest, AsksTheUpdateServiceForThisEdition) {
  EXPECT_EQ(MakeVersionCheckAddress(Services()),
            "http://update.example.com/tsm/version.asp?flag=vuzuru_4.0.0");

  // The peer answers only the version path; the reply's empty page makes the prompt fall back to
  // the home page.
  test::LoopbackHttpServer peer([](const test::HttpRequest& request) {
    return request.Path() == "/tsm/version.asp"
               ? test::ReplyWithLength(200, Reply("4.0.1", "", "a<p>b"))
               : test::ReplyWithLength(404, "");
  });
  const auto prompt = CheckForNewVersion(Services(peer.HostPort()));
  ASSERT_TRUE(prompt.has_value());
  EXPECT_EQ(prompt->message.buttons, MessageButtons::YesNo);
  EXPECT_EQ(prompt->page_on_yes, "https://www.example.com/");
  ASSERT_EQ(peer.Requests().size(), 1u);
  EXPECT_EQ(peer.Requests()[0].target, "/tsm/version.asp?flag=vuzuru_4.0.0");
}

TEST(VersionCheckTest, UnreachableServiceShowsNothing) {
  // A 500 status is ignored even though its body names a newer version, and the second call
  // targets port 1 on loopback; both end in no prompt.
  test::LoopbackHttpServer peer(
      [](const test::HttpRequest&) { return test::ReplyWithLength(500, Reply("9.0.0")); });
  EXPECT_EQ(CheckForNewVersion(Services(peer.HostPort())), std::nullopt);
  EXPECT_EQ(CheckForNewVersion(Services("127.0.0.1:1")), std::nullopt);
}

}  // namespace
}  // namespace krv
