/*
 * Fetches a web page as text. HttpGetText sends a GET with fixed Accept, language and crawler
 * User-Agent headers through CurlHandle, drops any reply outside 2xx and hands the body to
 * PrefixLines.
 */
#include "system/http_get.h"

namespace krv {
namespace {

constexpr char kCrawlerUserAgent[] =
    "User-Agent:Mozilla/5.0 (compatible; Baiduspider/2.0; "
    "+http://www.baidu.com/search/spider.html)";

std::string PrefixLines(std::string_view body) {
  std::string text;
  text.reserve(body.size() + body.size() / 16 + 2);
  while (!body.empty()) {
    std::size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    // LF and CRLF lines come out the same: "a\r\nb" gives "\r\na\r\nb", and a trailing newline
    // adds no empty line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text += "\r\n";
    text += line;
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
  }
  return text;
}

}  // namespace

std::string HttpGetText(std::string_view address, const HttpTimeouts& timeouts) {
  CurlHeaders headers;
  headers.Add("Accept:*/*");
  headers.Add("Accept-Language:zh-cn");
  headers.Add(kCrawlerUserAgent);
  CurlHandle handle;
  const CurlReply reply = handle.Get(std::string(address), timeouts, headers.list(), true);
  if (reply.status < 200 || reply.status > 299) return {};
  return PrefixLines(reply.body);
}

}  // namespace krv
