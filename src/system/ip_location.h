// The IP-location lookup: asks the maker's IP-location service where an IPv4 address is.
// One object keeps its connection alive between lookups and may be used from several
// threads (lookups take turns).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "system/curl_request.h"
#include "system/maker_services.h"

namespace krv {

// The address as a number, the first octet most significant (1.2.3.4 gives 16909060);
// 0 for a text that is not an IPv4 address.
std::uint32_t IPv4ToNumber(std::string_view text);

// <base>?ip=<number>&u=<user>&p=<password>&v=4.0.0&s=vuzuru without any blank; the user
// name and password are percent-encoded outside the unreserved characters of a URL.
std::string MakeLocationAddress(const MakerServices& services, std::uint32_t number);

class CIpLocation {
 public:
  // The services of the settings ini file beside the executable.
  CIpLocation();
  explicit CIpLocation(MakerServices services, HttpTimeouts timeouts = {});

  // The text between "<addr>" and "</addr>" of a status-200 reply whose body arrived in
  // full as its Content-Length announced; empty for anything else, for a reply without
  // Content-Length and for an address that gives 0 (then nothing is requested).
  std::string Locate(std::string_view ip);

 private:
  MakerServices services_;
  HttpTimeouts timeouts_;
  std::mutex mutex_;
  CurlHandle handle_;
};

}  // namespace krv
