// Everything the peer remembers between requests and restarts: its users, the
// addresses it lets into the administration pages, the protection switch, the site and
// notification settings it reports, and the notifications waiting for the next status
// request. Day logs live apart (day_log_store.h) because they are large.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv::peer {

struct PeerUser {
  std::string name;           // lower case, no blanks, '<' or '>'
  std::string password_hash;  // salted, see HashPassword
  std::string connection_key;
  std::string last_bind_ip;
  std::string last_bind_time;  // GetDateTimeText form
};

struct AuthorisedIp {
  std::string ip;
  int expiry = 0;  // minute stamp (GetMinuteStamp form)
};

struct ProtectedSite {
  std::string name;
  std::string type;
  std::string path;
};

// Protection switch values: on, or off without a time limit; any other value is the
// minute stamp until which protection stays off.
inline constexpr int kProtectionOn = 0;
inline constexpr int kProtectionOffForever = -1;

struct PeerState {
  std::vector<PeerUser> users;
  std::vector<AuthorisedIp> ips;
  int protection = kProtectionOn;
  std::string server_note;
  std::string mobiles;  // "|"-separated numbers
  bool notify_add_ip = true;
  bool notify_change_pass = true;
  bool notify_login = true;
  std::vector<ProtectedSite> sites;
  std::vector<std::string> cdn_domains;
  std::vector<std::string> notices;  // queued notification lines, oldest first
};

// The stamp written for an address authorised without a time limit; far enough ahead
// that every client reads it as permanent.
int ForeverStamp();

// A user name as stored: blanks removed, lower case. Empty when the name is unusable
// (empty, or holding '<', '>' or '|').
std::string NormalizeUserName(std::string_view name);

// Adds the user or changes its password; false for an unusable name or an empty
// password or one holding '<' or '>'.
bool SetUserPassword(PeerState& state, std::string_view name, std::string_view password);
PeerUser* FindUser(PeerState& state, std::string_view name);
const PeerUser* FindUser(const PeerState& state, std::string_view name);

// Salted PBKDF2 text, and its constant-time check. Benchmarks hash with a single round so
// that their figures show the client, not the server's deliberately slow check.
inline constexpr int kPasswordHashIterations = 20000;
std::string HashPassword(std::string_view password, int iterations = kPasswordHashIterations);
bool CheckPassword(std::string_view password, std::string_view password_hash);

// The state file's text form and its reader; the reader returns false with a reason
// for a file it does not recognise.
std::string SerializeState(const PeerState& state);
bool ParseState(std::string_view text, PeerState& state, std::string& error);

}  // namespace krv::peer
