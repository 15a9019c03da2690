/*
 * Turns an IPv4 text into a location by querying a web service. Locate converts the address to its
 * 32-bit number and builds the query address from MakerServices with percent-encoded credentials.
 * It sends the query on the object's one CurlHandle under mutex_, so concurrent callers share the
 * connection one at a time. Only a complete 200 reply yields the text between the addr tags.
 */
#include "system/ip_location.h"

#include "foundation/markup.h"
#include "foundation/text.h"
#include "system/host_text.h"
#include "system/product_info.h"

namespace krv {
namespace {

std::string EncodeQueryValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      // The upper nibble comes first, then the lower: a blank (0x20) becomes "%20" and '@' (0x40)
      // becomes "%40".
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

std::uint32_t IPv4ToNumber(std::string_view text) {
  if (ClassifyIPv4(text) == 0) return 0;
  std::uint32_t number = 0;
  std::uint32_t octet = 0;
  for (const char c : text) {
    if (c == '.') {
      number = (number << 8) | octet;
      octet = 0;
    } else {
      octet = octet * 10 + static_cast<std::uint32_t>(c - '0');
    }
  }
  return (number << 8) | octet;
}

std::string MakeLocationAddress(const MakerServices& services, std::uint32_t number) {
  const std::string address = services.location_base + "?ip=" + std::to_string(number) +
                              "&u=" + EncodeQueryValue(services.location_user) +
                              "&p=" + EncodeQueryValue(services.location_password) +
                              "&v=" + kProgramVersion + "&s=" + kEditionCode;
  return RemoveAllText(address, " ");
}

CIpLocation::CIpLocation() : CIpLocation(LoadMakerServices()) {}

CIpLocation::CIpLocation(MakerServices services, HttpTimeouts timeouts)
    : services_(std::move(services)), timeouts_(timeouts) {}

std::string CIpLocation::Locate(std::string_view ip) {
  const std::uint32_t number = IPv4ToNumber(ip);
  if (number == 0) return {};
  const std::string address = MakeLocationAddress(services_, number);
  std::lock_guard<std::mutex> lock(mutex_);
  const CurlReply reply = handle_.Get(address, timeouts_, nullptr, false);
  // A reply cut short or without a Content-Length counts as failed even with status 200, so a
  // partial tag is never returned.
  const bool whole = reply.complete && reply.content_length >= 0 &&
                     static_cast<std::uint64_t>(reply.content_length) == reply.body.size();
  if (reply.status != 200 || !whole) return {};
  return GetTagValue(reply.body, "<addr>", "</addr>");
}

}  // namespace krv
