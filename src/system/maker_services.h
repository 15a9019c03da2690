// Where the maker's services live. The built-in host names are stored scrambled; an
// administrator (or a test) may override them in KrvSafeClient.ini, section [Services]:
//   UpdateHost        host[:port] of the update service (http://<host>/tsm/version.asp)
//   WebHost           host[:port] of the maker's web site (home, help and product pages)
//   LocationHost      host[:port] of the IP-location service (http://<host>/ipaddr.asp)
//   LocationUser      the user name the IP-location service expects
//   LocationPassword  its password
// A host value with characters other than letters, digits and ".-_:[]" is ignored.
// The IP-location credentials are sent as query values and are never logged.
#pragma once

#include <string>

#include "system/ini_reader.h"

namespace krv {

struct MakerServices {
  std::string update_host;
  std::string web_host;
  std::string location_base;  // full base address of the IP-location service
  std::string location_user;
  std::string location_password;
};

MakerServices GetBuiltInMakerServices();

// The built-in services with the overrides of the [Services] section.
MakerServices LoadMakerServices(const CIniReader& ini);

// LoadMakerServices of the settings ini file beside the executable.
MakerServices LoadMakerServices();

}  // namespace krv
