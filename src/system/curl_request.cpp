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

// How often a cancellable transfer looks at its flag.
constexpr int kCancelCheckMs = 50;

// Runs the prepared transfer through a multi handle, so that it can be left between two
// waits of at most kCancelCheckMs. (A progress callback would be asked only about once
// a second while a server stays silent.)
CURLcode PerformCancellable(CURL* handle, const std::atomic<bool>& cancel) {
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  if (curl_multi_add_handle(multi, handle) == CURLM_OK) {
    int running = 1;
    while (running > 0 && !cancel.load()) {
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_RECV_ERROR;
        break;
      }
      if (running > 0) curl_multi_poll(multi, nullptr, 0, kCancelCheckMs, nullptr);
    }
    if (running == 0) {
      int left = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
    }
    curl_multi_remove_handle(multi, handle);
  }
  curl_multi_cleanup(multi);
  return result;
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

  const CURLcode result =
      timeouts.cancel ? PerformCancellable(handle_, *timeouts.cancel) : curl_easy_perform(handle_);
  reply.complete = result == CURLE_OK;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
    reply.content_length = length;
  }
  // The handle outlives this call; it must not keep pointers into this frame.
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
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
