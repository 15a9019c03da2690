#include "system/curl_request.h"

#include <cstdlib>
#include <mutex>

namespace krv {
namespace {

// Nothing the maker's services send is near this; a larger body is cut off here.
constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
  if (body->size() + bytes > kMaxBodyBytes) return 0;  // stops the transfer
  body->append(data, bytes);
  return bytes;
}

// libcurl asks this at least once a second, also while it waits for a connection.
int StopWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// The no-proxy list of the environment, with loopback always reached directly.
std::string NoProxyList() {
  std::string list = "127.0.0.1,localhost,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') {
      list += ',';
      list += value;
      break;
    }
  }
  return list;
}

}  // namespace

CurlHandle::CurlHandle() {
  InitCurlOnce();
  handle_ = curl_easy_init();
}

CurlHandle::~CurlHandle() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

CurlReply CurlHandle::Get(const std::string& address, const HttpTimeouts& timeouts,
                          const curl_slist* headers, bool follow_redirects) {
  CurlReply reply;
  if (handle_ == nullptr || address.empty()) return reply;
  if (timeouts.cancel && timeouts.cancel->load()) return reply;
  const std::string no_proxy = NoProxyList();
  curl_easy_reset(handle_);
  curl_easy_setopt(handle_, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, follow_redirects ? 1L : 0L);
  curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
  curl_easy_setopt(handle_, CURLOPT_NOPROXY, no_proxy.c_str());
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &reply.body);
  if (timeouts.cancel) {
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &StopWhenCancelled);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, timeouts.cancel.get());
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
  }

  reply.complete = curl_easy_perform(handle_) == CURLE_OK;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
    reply.content_length = length;
  }
  // The handle outlives this call; it must not keep pointers into this frame.
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 1L);
  return reply;
}

CurlHeaders::~CurlHeaders() {
  curl_slist_free_all(list_);
}

void CurlHeaders::Add(const std::string& line) {
  if (curl_slist* extended = curl_slist_append(list_, line.c_str()); extended != nullptr) {
    list_ = extended;
  }
}

}  // namespace krv
