/*
 * Tests HttpGetText against a loopback HTTP server whose Answer function picks a reply by request
 * path. Results are built from the reply body, and each line is preceded by CRLF whatever line
 * ends the server used. Error statuses, time-outs, cancellation and unusable addresses all give
 * the empty text. The server records each request, so tests can check that a request arrived and
 * which headers and query it carried.
 */
#include "system/http_get.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "loopback_http.h"

namespace krv {
namespace {

test::RawReply Answer(const test::HttpRequest& request) {
  const std::string path = request.Path();
  if (path == "/lines") return test::ReplyWithLength(200, "first\r\nsecond\nthird");
  if (path == "/missing") return test::ReplyWithLength(404, "<KRVVersion>9.9.9</KRVVersion>");
  if (path == "/chunked") return test::ReplyChunked(200, "one\ntwo\n");
  if (path == "/until-close") return test::ReplyUntilClose(200, "only\n");
  if (path == "/broken") {
    // Announces more than it sends, then hangs up.
    return {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst\nsecond", true};
  }
  if (path == "/moved") {
    return {"HTTP/1.1 302 Found\r\nLocation: /lines\r\nContent-Length: 0\r\n\r\n"};
  }
  if (path == "/slow") {
    test::RawReply late = test::ReplyWithLength(200, "late");
    // Thirty seconds is far beyond any time-out the tests set, so only a time-out or a cancel can
    // end the wait.
    late.delay = std::chrono::seconds(30);  // cut short when the peer stops
    return late;
  }
  return test::ReplyWithLength(404, "");
}

class HttpGetTest : public ::testing::Test {
 protected:
  test::LoopbackHttpServer peer_{&Answer};
};

TEST_F(HttpGetTest, EveryLineIsPrecededByCrLf) {
  // Mixed CRLF and LF endings both come out as one CRLF placed before every line, and the query is
  // passed to the server unchanged.
  EXPECT_EQ(HttpGetText(peer_.Address("/lines?flag=vuzuru_4.0.0")), "\r\nfirst\r\nsecond\r\nthird");
  ASSERT_EQ(peer_.Requests().size(), 1u);
  EXPECT_EQ(peer_.Requests()[0].Query("flag"), "vuzuru_4.0.0");
}

TEST_F(HttpGetTest, SendsTheCrawlerHeaders) {
  HttpGetText(peer_.Address("/lines"));
  ASSERT_EQ(peer_.Requests().size(), 1u);
  const test::HttpRequest request = peer_.Requests()[0];
  // Header names are looked up in lower case.
  EXPECT_EQ(request.Header("accept"), "*/*");
  EXPECT_EQ(request.Header("accept-language"), "zh-cn");
  EXPECT_EQ(request.Header("user-agent"),
            "Mozilla/5.0 (compatible; Baiduspider/2.0; +http://www.baidu.com/search/spider.html)");
}

TEST_F(HttpGetTest, RepliesWithoutContentLengthAreReadToTheirEnd) {
  // Both a chunked body and a body that ends when the connection closes are read in full. The
  // trailing newline does not add an empty line.
  EXPECT_EQ(HttpGetText(peer_.Address("/chunked")), "\r\none\r\ntwo");
  EXPECT_EQ(HttpGetText(peer_.Address("/until-close")), "\r\nonly");
}

TEST_F(HttpGetTest, BrokenTransferGivesTheLinesThatArrived) {
  // The lines that did arrive are returned instead of the empty text.
  EXPECT_EQ(HttpGetText(peer_.Address("/broken")), "\r\nfirst\r\nsecond");
}

TEST_F(HttpGetTest, FollowsRedirects) {
  EXPECT_EQ(HttpGetText(peer_.Address("/moved")), "\r\nfirst\r\nsecond\r\nthird");
}

TEST_F(HttpGetTest, ErrorStatusGivesTheEmptyText) {
  EXPECT_EQ(HttpGetText(peer_.Address("/missing")), "");
}

TEST_F(HttpGetTest, SlowReplyEndsAtTheTimeOut) {
  HttpTimeouts short_wait;
  short_wait.total = std::chrono::milliseconds(300);
  // The reply would come long after the time-out: an empty text after the request
  // reached the server can only be the time-out's.
  EXPECT_EQ(HttpGetText(peer_.Address("/slow"), short_wait), "");
  EXPECT_EQ(peer_.Requests().size(), 1u);
}

TEST_F(HttpGetTest, CancelledRequestsStop) {
  HttpTimeouts cancelled;
  // A flag already set before the call gives the empty text at once.
  auto cancel = std::make_shared<std::atomic<bool>>(true);
  cancelled.cancel = cancel;
  EXPECT_EQ(HttpGetText(peer_.Address("/lines"), cancelled), "");

  // Cancelled while the reply is late: without the cancel it would arrive.
  cancel->store(false);
  // Sets the flag 100 ms into the 30-second wait, so the empty result can only come from the
  // cancel.
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel->store(true);
  });
  EXPECT_EQ(HttpGetText(peer_.Address("/slow"), cancelled), "");
  canceller.join();
  cancel->store(false);
  // With the flag cleared, the same options work again, so the flag is read during each call.
  EXPECT_EQ(HttpGetText(peer_.Address("/lines"), cancelled), "\r\nfirst\r\nsecond\r\nthird");
}

TEST_F(HttpGetTest, UnreachableOrUnusableAddressesGiveTheEmptyText) {
  for (const char* address :
       {"", "not an address", "file:///etc/passwd", "ftp://127.0.0.1/", "http://127.0.0.1:1/"}) {
    EXPECT_EQ(HttpGetText(address), "") << address;
  }
}

}  // namespace
}  // namespace krv
