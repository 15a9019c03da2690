/*
 * Table tests for three text helpers that work on host names and dotted IPv4 addresses.
 * ClassifyIPv4 returns 0 for any malformed text, otherwise a number that depends on the address.
 * ExtractHost cuts a host out of a URL or free text. NormalizeIPv4Text finds an address inside
 * surrounding text and rewrites it in plain form.
 */
#include "system/host_text.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(ClassifyIPv4Test, Table) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"1.2.3", 0},         {"1.2.3.4.5", 0},  {"1..3.4", 0},
      {"256.1.1.1", 0},     {"1.2.3.256", 0},  {"", 0},
      {"1.2.3.4 ", 0},      {"-1.2.3.4", 0},   {"1.2.3.a", 0},
      {".1.2.3", 0},        {"1.2.3.", 0},     {"192.168.1.1", 2},
      {"192.168.255.0", 2}, {"172.16.0.1", 3}, {"172.016.0.1", 3},
      {"10.0.0.5", 4},      {"010.1.1.1", 4},  {"172.20.1.1", 1},
      {"172.31.1.1", 1},    {"8.8.8.8", 1},    {"001.002.003.004", 1},
      {"192.169.1.1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyIPv4(c.text), c.expected) << c.text;
  }
}

TEST(ExtractHostTest, Table) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"https://www.example.com:8080/admin/index.asp", "www.example.com"},
      {"http://www.example.com/", "www.example.com"},
      {"www.example.com", "www.example.com"},
      {"www.example.com\r\nnext", "www.example.com"},
      {"www.example.com\tx", "www.example.com"},
      {"a.com bbb", "a.com"},
      {"1.2.3.4", "1.2.3.4"},
      {"http://1.2.3.4", "1.2.3.4"},
      {"1.2.3.4:822", "1.2.3.4"},
      {"a.b", ""},  // not longer than 3 characters
      {"localhost", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractHost(c.text), c.expected) << c.text;
  }
}

TEST(NormalizeIPv4TextTest, Table) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"新IP授权成功 IP:10.0.0.5", "10.0.0.5"},
      {"IP: 192.168. 1 .7 授权", "192.168.1.7"},
      {"010.001.000.005", "10.1.0.5"},
      {"at10.0.0.5x", "10.0.0.5"},
      {"300.1.2.3.4", "1.2.3.4"},
      {"1234.5.6.7", ""},
      {"1.2.3.4567", ""},
      {"version 4.0.0", ""},
      {"没有地址", ""},
      {"1.2.3.4.5", "1.2.3.4"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeIPv4Text(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace krv
