/*
 * Checks IsIPv4Text against the rules of a four-number formatted scan: blanks before a number and
 * a plus sign are skipped, anything after the fourth number is ignored, and leading zeros and -0
 * pass. A blank before a dot, a missing part, a value over 255, a negative value or an overflowing
 * number fails. CKrvSockClient::Exchange must turn a bad address, or a port of 0, -1 or 65535,
 * into its input-error text.
 */
#include "channel/sock_client.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

TEST(IsIPv4TextTest, ReadsAsAFormattedScanReads) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"192.168.1.1", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"192.168.1.256", false},
      {"a.b.c.d", false},
      {"1.2.3", false},
      {"", false},
      {" 1.2.3.4", true},
      {"1. 2.3.4", true},
      {"1 .2.3.4", false},
      {"1.2.3.4abc", true},
      {"1.2.3.4.5", true},
      {"+1.2.3.4", true},
      {"-1.2.3.4", false},
      {"01.002.3.4", true},
      {"1.2.3.99999999999", false},
      {"1.2.3.-0", true},
      {"1..2.3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsIPv4Text(c.text), c.valid) << '"' << c.text << '"';
  }
  // The view runs over all 8 characters, including an embedded NUL, and must be rejected.
  EXPECT_FALSE(IsIPv4Text(std::string_view("1.2\0.3.4", 8)));
}

TEST(SockClientTest, AddressOrPortOutsideTheRangeIsRefusedBeforeAnySocket) {
  struct Case {
    const char* address;
    int port;
  };
  const Case cases[] = {{"192.168.1.256", 822},
                        {"a.b.c.d", 822},
                        {"127.0.0.1", 0},
                        {"127.0.0.1", 65535},
                        {"127.0.0.1", -1}};
  for (const Case& c : cases) {
    CKrvSockClient client;
    EXPECT_EQ(client.Exchange(c.address, c.port, "<cmd>2</cmd>", "u", "key", false),
              "IP地址（" + std::string(c.address) + "）或端口（" + std::to_string(c.port) +
                  "）输入不正确。");
  }
}

}  // namespace
}  // namespace krv
