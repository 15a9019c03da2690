/*
 * Supplies the default services, with one shared CIpLocation behind the locate function, and a
 * lookup helper that returns an empty string when no locate function is set.
 */
#include "admin/admin_services.h"

#include <memory>

#include "system/ip_location.h"

namespace krv {

LocateFunction MakeMakerLocate() {
  auto location = std::make_shared<CIpLocation>();
  // The shared_ptr is captured by value, so every copy of the function uses the same lookup
  // object.
  return [location](const std::string& ip) { return location->Locate(ip); };
}

AdminServices MakeDefaultAdminServices() {
  AdminServices services;
  services.locate = MakeMakerLocate();
  return services;
}

std::string LocateAddress(const AdminServices& services, const std::string& ip) {
  return services.locate ? services.locate(ip) : std::string();
}

}  // namespace krv
