// The libcurl plumbing shared by the plain GET and the IP-location lookup: only http and
// https, bounded waits, a capped body, and proxies taken from the usual environment
// variables except for loopback addresses.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace krv {

struct HttpTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds total{30000};
  // When set and true, the transfer stops within a twentieth of a second (a window that
  // closes must not wait for a slow service).
  std::shared_ptr<const std::atomic<bool>> cancel;
};

struct CurlReply {
  bool complete = false;             // the whole reply arrived
  long status = 0;                   // HTTP status, 0 when no reply came
  std::int64_t content_length = -1;  // -1 when the reply had no Content-Length
  std::string body;                  // what arrived, also when the transfer broke off
};

// One easy handle; reusing it for several requests keeps the connection alive.
class CurlHandle {
 public:
  CurlHandle();
  ~CurlHandle();
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;

  // GET of the address with the extra request headers (may be null).
  CurlReply Get(const std::string& address, const HttpTimeouts& timeouts, const curl_slist* headers,
                bool follow_redirects);

 private:
  CURL* handle_;
};

// Owns a list of request header lines.
class CurlHeaders {
 public:
  CurlHeaders() = default;
  ~CurlHeaders();
  CurlHeaders(const CurlHeaders&) = delete;
  CurlHeaders& operator=(const CurlHeaders&) = delete;
  void Add(const std::string& line);
  const curl_slist* list() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace krv
