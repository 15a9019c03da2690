/*
 * Tests ComposeNotification and SplitNoticeBlock. ComposeNotification splits a notice line on runs
 * of blanks into date, time, source, operator, bracketed event and an optional label. It returns
 * the popup text, the date and the line for the message log, or nothing for a line that is too
 * short. SplitNoticeBlock cuts a received block into such lines.
 */
#include "monitor/scan_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krv {
namespace {

constexpr const char* kServer = "10.0.0.5";

// An empty own_address stands for an unknown own address.
struct ComposeCase {
  const char* name;
  const char* line;
  const char* own_address;
  const char* text;
};

class ComposeTest : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTest, ComposesThePopupText) {
  const ComposeCase& c = GetParam();
  const auto notice = ComposeNotification(c.line, kServer, c.own_address);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->text, c.text);
}

// The cases also fix the order of the tests on the event. A visit event stays a visit even when it
// mentions a client, and a WEB event stays one even when it mentions the server UI.
const ComposeCase kComposeCases[] = {
    {"VisitBeginsTheEvent", "2024-05-01 09:58:00 web admin [访问:/admin/index.asp]", "",
     "[10.0.0.5]:admin访问:/admin/index.asp"},
    {"WebEventNamesTheOperator", "2024-05-01 09:58:10 web admin [通过WEB端修改了密码]", "",
     "[10.0.0.5]:admin通过WEB端修改了密码"},
    {"ClientEventLeavesTheOperatorOut", "2024-05-01 09:58:20 svc admin [客户端(1.2.3.4)添加授权IP]",
     "", "[10.0.0.5]:客户端(1.2.3.4)添加授权IP"},
    {"ServerUiWithSixthFieldAsLabel", "2024-05-01 09:58:30 svc root [服务端UI关闭了后台保护] admin",
     "", "[admin]:root通过服务端UI关闭了后台保护"},
    {"OtherEventWithoutItsBrackets", "2024-05-01 09:58:40 svc admin [自动授权12小时,IP:1.2.3.4]",
     "", "[10.0.0.5]:admin自动授权12小时,IP:1.2.3.4"},
    {"VisitTestComesBeforeClientTest", "2024-05-01 09:58:50 web admin [访问:客户端(x)]", "",
     "[10.0.0.5]:admin访问:客户端(x)"},
    {"WebTestComesBeforeServerUiTest", "2024-05-01 09:59:00 svc root [服务端UI通过WEB端登录]", "",
     "[10.0.0.5]:root服务端UI通过WEB端登录"},
    {"BlanksRunTogetherAreOneSeparator", "2024-05-01  09:59:10 svc  admin [清理所有授权IP]", "",
     "[10.0.0.5]:admin清理所有授权IP"},
    {"OwnAddressAfterIpIsMarked", "2024-05-01 09:59:20 svc admin [自动授权12小时,IP:203.0.113.7]",
     "203.0.113.7", "[10.0.0.5]:admin自动授权12小时,IP:203.0.113.7[本机]"},
    {"OwnAddressWithLeadingZerosIsMarked",
     "2024-05-01 09:59:20 svc admin [添加授权IP,IP:203.0.113.007]", "203.0.113.7",
     "[10.0.0.5]:admin添加授权IP,IP:203.0.113.007[本机]"},
    {"OtherAddressAfterIpIsNotMarked",
     "2024-05-01 09:59:30 svc admin [自动授权12小时,IP:198.51.100.7]", "203.0.113.7",
     "[10.0.0.5]:admin自动授权12小时,IP:198.51.100.7"},
    // The label in front is the server's address; it is not what "IP:" names.
    {"OwnAddressOnlyInTheLabelIsNotMarked",
     "2024-05-01 09:59:40 svc admin [自动授权12小时,IP:198.51.100.7]", kServer,
     "[10.0.0.5]:admin自动授权12小时,IP:198.51.100.7"},
    {"OwnAddressWithoutIpIsNotMarked", "2024-05-01 09:59:50 web admin [访问:/x?203.0.113.7]",
     "203.0.113.7", "[10.0.0.5]:admin访问:/x?203.0.113.7"},
    {"UnknownOwnAddressMarksNothing", "2024-05-01 10:00:00 svc admin [删除授权IP,IP:0.0.0.0]", "",
     "[10.0.0.5]:admin删除授权IP,IP:0.0.0.0"},
};

INSTANTIATE_TEST_SUITE_P(Forms, ComposeTest, ::testing::ValuesIn(kComposeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The date field of the line is returned separately, and the label replaces the server address in
// the popup text.
TEST(ComposeNotificationTest, LogLineKeepsTheContentAsReceived) {
  const auto notice = ComposeNotification(
      "2024-05-01 09:58:40 svc admin [自动授权12小时,IP:1.2.3.4] 办公室", kServer, "1.2.3.4");
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->date, "2024-05-01");
  EXPECT_EQ(notice->text, "[办公室]:admin自动授权12小时,IP:1.2.3.4[本机]");
  // Server address as source, brackets kept, the label and the marker left out.
  EXPECT_EQ(notice->log_line, "2024-05-01 09:58:40 10.0.0.5 admin [自动授权12小时,IP:1.2.3.4]");
}

// Blanks run together count as one, so the last line has four fields and is skipped like the
// others.
TEST(ComposeNotificationTest, LineOfFewerThanFiveFieldsIsSkipped) {
  for (const char* line : {"", "2024-05-01 09:58:40 svc admin", "2024-05-01    svc admin [x]  "}) {
    EXPECT_FALSE(ComposeNotification(line, kServer, "").has_value()) << line;
  }
}

struct SplitCase {
  const char* block;
  std::vector<std::string> lines;
};

// Each CR, LF, CRLF or bar ends a line, runs of them included, and empty pieces are dropped, so an
// empty block gives no lines.
TEST(SplitNoticeBlockTest, EveryLineBreakAndDoubleBarSeparates) {
  const SplitCase cases[] = {
      {"a1|b2", {"a1", "b2"}},
      {"a1\r\nb2\rc3\nd4", {"a1", "b2", "c3", "d4"}},
      {"a1||b2|||c3", {"a1", "b2", "c3"}},
      {"|a1\r\n\r\n|", {"a1"}},
      {"x", {"x"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitNoticeBlock(c.block), c.lines) << c.block;
  }
}

}  // namespace
}  // namespace krv
