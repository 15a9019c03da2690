/*
 * Assembles MakerServices. The built-in values are unscrambled from constants at each call.
 * LoadMakerServices then lays any non-empty overrides from the [Services] section of an ini file
 * over them. Host overrides pass through IsUsableHost first, and LocationHost replaces the whole
 * location base with an http address ending in the fixed path; user and password are taken as
 * read.
 */
#include "system/maker_services.h"

#include <cstdint>

#include "foundation/scramble.h"

namespace krv {
namespace {

// Made with tools/krvsafe-scramble: the maker's domain (pairs form), the base address of
// the IP-location service and its default credentials (text form, keys below).
constexpr char kScrambledMakerDomain[] = "mdihgkcogjjgemcnflkfihfgelihkf";
constexpr char kScrambledLocationBase[] =
    "foelkfevggcgiwcchjfsehbdeskgbwiyepgxkebchckvfucoijbykagckefwfjhsjfjocrff";
constexpr char kScrambledLocationUser[] = "ebhfcxgbhncaexjgfskrfyjqjp";
constexpr char kScrambledLocationPassword[] = "ebhfcxgbhncaexjgfskrfyjqjpewdtbigh";
constexpr std::uint16_t kTextK1 = 27437;
constexpr std::uint16_t kTextK2 = 14993;
constexpr std::uint16_t kTextKey = 7255;

constexpr char kServicesSection[] = "Services";
constexpr char kLocationPath[] = "/ipaddr.asp";

std::string Descrambled(const char* scrambled) {
  return DescrambleText(scrambled, kTextK1, kTextK2, kTextKey);
}

bool IsUsableHost(const std::string& host) {
  if (host.empty()) return false;
  for (const char c : host) {
    // A value with a '/', '?' or blank is refused, so an override can't add a path or query to the
    // addresses built from it; a port after ':' and a bracketed IPv6 address pass.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':' ||
                         c == '[' || c == ']';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace

MakerServices GetBuiltInMakerServices() {
  // The domain is unscrambled without the keys; the other three texts use the text form with the
  // three keys above.
  const std::string domain = DescramblePairs(kScrambledMakerDomain);
  MakerServices services;
  services.update_host = "update." + domain;
  services.web_host = "www." + domain;
  services.location_base = Descrambled(kScrambledLocationBase);
  services.location_user = Descrambled(kScrambledLocationUser);
  services.location_password = Descrambled(kScrambledLocationPassword);
  return services;
}

MakerServices LoadMakerServices(const CIniReader& ini) {
  MakerServices services = GetBuiltInMakerServices();
  if (const std::string host = ini.ReadValue(kServicesSection, "UpdateHost"); IsUsableHost(host)) {
    services.update_host = host;
  }
  if (const std::string host = ini.ReadValue(kServicesSection, "WebHost"); IsUsableHost(host)) {
    services.web_host = host;
  }
  if (const std::string host = ini.ReadValue(kServicesSection, "LocationHost");
      IsUsableHost(host)) {
    services.location_base = "http://" + host + kLocationPath;
  }
  // Unlike the hosts, the credentials are not filtered; MakeLocationAddress percent-encodes them
  // when it builds the query.
  if (std::string user = ini.ReadValue(kServicesSection, "LocationUser"); !user.empty()) {
    services.location_user = std::move(user);
  }
  if (std::string password = ini.ReadValue(kServicesSection, "LocationPassword");
      !password.empty()) {
    services.location_password = std::move(password);
  }
  return services;
}

MakerServices LoadMakerServices() {
  return LoadMakerServices(CIniReader(GetSettingsIniPath()));
}

}  // namespace krv
