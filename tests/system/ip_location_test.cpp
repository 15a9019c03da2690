/*
 * Tests the IP location client from both ends. IPv4ToNumber and MakeLocationAddress are checked as
 * pure functions. CIpLocation is then pointed at a LoopbackHttpServer whose Answer handler chooses
 * a reply by path and by the numeric "ip" query value. The tests check which replies yield a
 * location text, the query each lookup sends, connection reuse and the time-out.
 */
#include "system/ip_location.h"

#include <gtest/gtest.h>

#include <chrono>

#include "loopback_http.h"

namespace krv {
namespace {

TEST(IPv4ToNumberTest, FirstOctetIsMostSignificant) {
  EXPECT_EQ(IPv4ToNumber("1.2.3.4"), 16909060u);
  EXPECT_EQ(IPv4ToNumber("255.255.255.255"), 4294967295u);
  EXPECT_EQ(IPv4ToNumber("10.0.0.1"), 167772161u);
  for (const char* text : {"", "1234", "1.2.3", "1.2.3.256", "a.b.c.d", "0.0.0.0"}) {
    EXPECT_EQ(IPv4ToNumber(text), 0u) << text;
  }
}

// Values are appended in the order ip, u, p, v, s.
TEST(IpLocationAddressTest, CarriesNumberCredentialsVersionAndEdition) {
  MakerServices services;
  services.location_base = "http://ip.example.com/ipaddr.asp";
  services.location_user = "QPX4821VIEWER";
  services.location_password = "QPX4821VIEWERCODE";
  EXPECT_EQ(MakeLocationAddress(services, 16909060),
            "http://ip.example.com/ipaddr.asp?ip=16909060&u=QPX4821VIEWER&p=QPX4821VIEWERCODE"
            "&v=4.0.0&s=vuzuru");
  // Reserved characters in a credential are percent-encoded: '&' becomes %26, '=' becomes %3D and
  // a space becomes %20.
  services.location_password = "a&b=c d";
  EXPECT_EQ(MakeLocationAddress(services, 1),
            "http://ip.example.com/ipaddr.asp?ip=1&u=QPX4821VIEWER&p=a%26b%3Dc%20d"
            "&v=4.0.0&s=vuzuru");
}

test::RawReply Answer(const test::HttpRequest& request) {
  const std::string ip = request.Query("ip");
  if (request.Path() == "/slow.asp") {
    test::RawReply late = test::ReplyWithLength(200, "<addr>late</addr>");
    late.delay = std::chrono::seconds(30);  // cut short when the peer stops
    return late;
  }
  if (ip == "16909060") return test::ReplyWithLength(200, "<addr>北京市 电信</addr>");
  // This body holds an addr tag, so an empty result can only come from the 404 status.
  if (ip == "167772161") return test::ReplyWithLength(404, "<addr>不该读取</addr>");
  if (ip == "134744072") return test::ReplyChunked(200, "<addr>x</addr>");
  if (ip == "134744073") return test::ReplyUntilClose(200, "<addr>x</addr>");
  if (ip == "134744074") {
    // Announces more than it sends, then hangs up.
    return {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<addr>x</addr>", true};
  }
  return test::ReplyWithLength(200, "<other>nothing</other>");
}

class IpLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.location_base = peer_.Address("/ipaddr.asp");
    services_.location_user = "viewer";
    services_.location_password = "secret";
  }

  // The peer is declared before services_, and SetUp reads its port.
  test::LoopbackHttpServer peer_{&Answer};
  MakerServices services_;
};

TEST_F(IpLocationTest, ReadsTheAddrTagOfAStatus200Reply) {
  CIpLocation location(services_);
  EXPECT_EQ(location.Locate("1.2.3.4"), "北京市 电信");
  ASSERT_EQ(peer_.Requests().size(), 1u);
  const test::HttpRequest request = peer_.Requests()[0];
  EXPECT_EQ(request.Path(), "/ipaddr.asp");
  EXPECT_EQ(request.Query("ip"), "16909060");
  EXPECT_EQ(request.Query("u"), "viewer");
  EXPECT_EQ(request.Query("p"), "secret");
  EXPECT_EQ(request.Query("v"), "4.0.0");
  EXPECT_EQ(request.Query("s"), "vuzuru");
}

// A reply is used only with status 200, a Content-Length that the body actually fills, and an addr
// tag.
TEST_F(IpLocationTest, EverythingElseGivesTheEmptyText) {
  CIpLocation location(services_);
  struct Case {
    const char* ip;
    const char* reply;
  } cases[] = {{"10.0.0.1", "status 404"},
               {"8.8.8.8", "chunked, no Content-Length"},
               {"8.8.8.9", "closed, no Content-Length"},
               {"8.8.8.10", "shorter than its Content-Length"},
               {"9.9.9.9", "no addr tag"}};
  for (const Case& c : cases) {
    EXPECT_EQ(location.Locate(c.ip), "") << c.reply;
  }
  // The fields here are update host, web host, location base, user and password. Port 1 on the
  // loopback address is used so that the connection attempt itself fails.
  EXPECT_EQ(CIpLocation(MakerServices{"", "", "http://127.0.0.1:1/ipaddr.asp", "u", "p"})
                .Locate("1.2.3.4"),
            "");
}

// Text that IPv4ToNumber maps to 0 is rejected before any request is made.
TEST_F(IpLocationTest, InvalidAddressSendsNoRequest) {
  CIpLocation location(services_);
  EXPECT_EQ(location.Locate("no address"), "");
  EXPECT_EQ(location.Locate("0.0.0.0"), "");
  EXPECT_TRUE(peer_.Requests().empty());
}

TEST_F(IpLocationTest, KeepsItsConnectionAlive) {
  CIpLocation location(services_);
  EXPECT_EQ(location.Locate("1.2.3.4"), "北京市 电信");
  EXPECT_EQ(location.Locate("1.2.3.4"), "北京市 电信");
  EXPECT_EQ(location.Locate("9.9.9.9"), "");
  const auto requests = peer_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // Every request carries connection id 1, so all three lookups shared the first accepted
  // connection.
  for (const test::HttpRequest& request : requests) EXPECT_EQ(request.connection, 1);
}

TEST_F(IpLocationTest, SlowServiceEndsAtTheTimeOut) {
  services_.location_base = peer_.Address("/slow.asp");
  HttpTimeouts short_wait;
  // 300 ms against the handler's 30 s delay.
  short_wait.total = std::chrono::milliseconds(300);
  CIpLocation location(services_, short_wait);
  // The reply would come long after the time-out: an empty text after the request
  // reached the service can only be the time-out's.
  EXPECT_EQ(location.Locate("1.2.3.4"), "");
  EXPECT_EQ(peer_.Requests().size(), 1u);
}

}  // namespace
}  // namespace krv
