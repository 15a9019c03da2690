/*
 * Checks that AddWinsockReasons adds the system description after each Winsock error number in
 * full-width brackets, leaving everything else as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "channel/winsock_errors.h"

namespace krv {
namespace {

// Only a known Winsock number, made of digits alone and inside full-width brackets, gets ":
// description". An unknown number such as 822 makes DescribeWinsockError return "".
TEST(WinsockReasonsTest, SystemWordsGoBesideEveryWinsockNumberInBrackets) {
  const std::pair<std::string, std::string> cases[] = {
      {"<err><data>发送消息失败（10061）</data>",
       "<err><data>发送消息失败（10061: Connection refused）</data>"},
      {"无法连接到目标服务器（10060）", "无法连接到目标服务器（10060: Connection timed out）"},
      {"a（10054）b（10065）", "a（10054: Connection reset by peer）b（10065: No route to host）"},
      // Not a Winsock number, not only digits, or not in full-width brackets: unchanged.
      {"IP地址（1.2.3.4）或端口（822）输入不正确。", "IP地址（1.2.3.4）或端口（822）输入不正确。"},
      {"Socket() error(10061)", "Socket() error(10061)"},
      {"（99999）（）（10061", "（99999）（）（10061"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(AddWinsockReasons(text), expected) << text;
  }
  EXPECT_EQ(DescribeWinsockError(10035), "Resource temporarily unavailable");
  EXPECT_EQ(DescribeWinsockError(822), "");
}

}  // namespace
}  // namespace krv
