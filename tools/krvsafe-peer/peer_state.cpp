/*
 * Keeps the peer's state as tab-separated text lines and checks user passwords. SerializeState
 * writes a fixed header line followed by one escaped line per user, address, setting, site, CDN
 * domain and notice. ParseState splits each line on tabs and unescapes every field, then ApplyLine
 * adds it to a scratch state that replaces the caller's only when the whole text reads. User names
 * go through NormalizeUserName before every lookup or insert. Passwords are stored as salted
 * PBKDF2-SHA256 text that CheckPassword recomputes and compares in constant time.
 */
#include "krvsafe-peer/peer_state.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>

#include "foundation/datetime.h"
#include "foundation/text.h"

namespace krv::peer {
namespace {

constexpr std::size_t kSaltBytes = 16;
// 32 bytes is the full SHA-256 output, so DeriveKey's result is one digest length.
constexpr std::size_t kHashBytes = 32;
constexpr std::string_view kHashScheme = "pbkdf2-sha256";
// Must match the first line exactly, so a file saved with CRLF line ends is rejected at its
// header.
constexpr std::string_view kStateHeader = "krvsafe-peer-state\t1";

// Each byte becomes two lowercase digits, high nibble first; for example 0xA7 becomes "a7".
std::string ToHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return hex;
}

// Odd lengths are rejected, and each pair must read fully as hex; for example "0g" stops after "0"
// and fails the end check. On failure, bytes may already hold the pairs read before it.
bool FromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) {
    return false;
  }
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (error != std::errc() || end != hex.data() + i + 2) {
      return false;
    }
    bytes.push_back(static_cast<char>(value));
  }
  return true;
}

bool DeriveKey(std::string_view password, std::string_view salt, int iterations,
               unsigned char (&out)[kHashBytes]) {
  // OpenSSL returns 1 on success; both the password and salt lengths are narrowed to int for the
  // call.
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes,
                           out) == 1;
}

bool HasAngles(std::string_view text) {
  return text.find_first_of("<>") != std::string_view::npos;
}

// Fields of a state line are tab-separated; the escapes keep tabs and line breaks of a
// value from splitting it. They work byte by byte, so GBK trail bytes equal to '\\'
// survive the round trip.
std::string EscapeField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The inverse of EscapeField. A backslash at the very end, or one followed by anything but '\\',
// 't', 'n' or 'r', makes the field unreadable.
bool UnescapeField(std::string_view field, std::string& value) {
  value.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      value.push_back(field[i]);
      continue;
    }
    if (++i == field.size()) {
      return false;
    }
    switch (field[i]) {
      case '\\':
        value.push_back('\\');
        break;
      case 't':
        value.push_back('\t');
        break;
      case 'n':
        value.push_back('\n');
        break;
      case 'r':
        value.push_back('\r');
        break;
      default:
        return false;
    }
  }
  return true;
}

// Every field is escaped, so the only raw tabs and newlines in the text are the separators this
// adds, and splitting on them is unambiguous.
void AppendLine(std::string& text, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) {
      text.push_back('\t');
    }
    text += EscapeField(field);
    first = false;
  }
  text.push_back('\n');
}

// The whole text must be a decimal int. Empty text, "12x" or an out-of-range value fail, while a
// leading '-' such as "-1" for kProtectionOffForever is accepted.
bool ParseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") {
    return false;
  }
  value = text == "1";
  return true;
}

// One line of the state file into the state; false when its kind or field count is
// unknown or a number does not read.
bool ApplyLine(const std::vector<std::string>& f, PeerState& state) {
  // f is never empty because the parser pushes at least one field per line. Repeated singleton
  // lines leave the last value, and list lines append in file order.
  const std::string& kind = f[0];
  if (kind == "user" && f.size() == 6) {
    state.users.push_back({f[1], f[2], f[3], f[4], f[5]});
    return true;
  }
  if (kind == "ip" && f.size() == 3) {
    // The address is pushed before its expiry is read. A failed read discards the whole parse,
    // because ParseState works on a scratch state.
    AuthorisedIp entry{f[1], 0};
    state.ips.push_back(entry);
    return ParseInt(f[2], state.ips.back().expiry);
  }
  if (kind == "protection" && f.size() == 2) {
    return ParseInt(f[1], state.protection);
  }
  if (kind == "note" && f.size() == 2) {
    state.server_note = f[1];
    return true;
  }
  if (kind == "mobiles" && f.size() == 2) {
    state.mobiles = f[1];
    return true;
  }
  if (kind == "notify" && f.size() == 4) {
    return ParseFlag(f[1], state.notify_add_ip) && ParseFlag(f[2], state.notify_change_pass) &&
           ParseFlag(f[3], state.notify_login);
  }
  if (kind == "site" && f.size() == 4) {
    state.sites.push_back({f[1], f[2], f[3]});
    return true;
  }
  if (kind == "cdn" && f.size() == 2) {
    state.cdn_domains.push_back(f[1]);
    return true;
  }
  if (kind == "notice" && f.size() == 2) {
    state.notices.push_back(f[1]);
    return true;
  }
  return false;
}

}  // namespace

// A fixed minute stamp for 2099-12-31 23:59.
int ForeverStamp() {
  return MakeMinuteStamp(2099, 12, 31, 23, 59);
}

std::string NormalizeUserName(std::string_view name) {
  std::string normalized = RemoveAllText(name, " ");
  // The check runs after blanks are removed, so a name made only of spaces comes out empty and is
  // refused.
  if (normalized.empty() || normalized.find_first_of("<>|\t\r\n") != std::string::npos) {
    return {};
  }
  ToLowerText(normalized);
  return normalized;
}

// The name is normalized first, so differently cased spellings of a name update one user. A new
// user starts with an empty key and empty bind fields.
bool SetUserPassword(PeerState& state, std::string_view name, std::string_view password) {
  const std::string normalized = NormalizeUserName(name);
  if (normalized.empty() || password.empty() || HasAngles(password)) {
    return false;
  }
  PeerUser* user = FindUser(state, normalized);
  if (user == nullptr) {
    state.users.push_back({normalized, {}, {}, {}, {}});
    user = &state.users.back();
  }
  user->password_hash = HashPassword(password);
  // HashPassword returns empty text when the random source or derivation fails, and that becomes
  // false here.
  return !user->password_hash.empty();
}

PeerUser* FindUser(PeerState& state, std::string_view name) {
  const std::string normalized = NormalizeUserName(name);
  for (PeerUser& user : state.users) {
    // An empty normalized name never matches, not even a stored user with an empty name.
    if (!normalized.empty() && user.name == normalized) {
      return &user;
    }
  }
  return nullptr;
}

const PeerUser* FindUser(const PeerState& state, std::string_view name) {
  // The non-const overload only reads the state, so casting const away here changes nothing.
  return FindUser(const_cast<PeerState&>(state), name);
}

// Yields "pbkdf2-sha256$<iterations>$<32 hex salt>$<64 hex hash>". A fresh salt on each call gives
// different texts for the same password.
std::string HashPassword(std::string_view password, int iterations) {
  unsigned char salt[kSaltBytes];
  unsigned char hash[kHashBytes];
  if (RAND_bytes(salt, sizeof salt) != 1) {
    return {};
  }
  const std::string salt_text(reinterpret_cast<const char*>(salt), sizeof salt);
  if (!DeriveKey(password, salt_text, iterations, hash)) {
    return {};
  }
  return std::string(kHashScheme) + "$" + std::to_string(iterations) + "$" +
         ToHex(salt, sizeof salt) + "$" + ToHex(hash, sizeof hash);
}

bool CheckPassword(std::string_view password, std::string_view password_hash) {
  TextList parts;
  // Exactly four '$'-separated parts are required, and the first must name the scheme.
  if (SplitText(password_hash, "$", parts, true, 1) != 4 || parts[0] != kHashScheme) {
    return false;
  }
  int iterations = 0;
  std::string salt;
  std::string expected;
  // Iterations below 1, non-hex parts and a stored hash that is not 32 bytes all fail before any
  // derivation.
  if (!ParseInt(parts[1], iterations) || iterations < 1 || !FromHex(parts[2], salt) ||
      !FromHex(parts[3], expected) || expected.size() != kHashBytes) {
    return false;
  }
  unsigned char hash[kHashBytes];
  // The hash is recomputed with the stored salt and iteration count. CRYPTO_memcmp takes the same
  // time wherever the bytes differ.
  return DeriveKey(password, salt, iterations, hash) &&
         CRYPTO_memcmp(hash, expected.data(), kHashBytes) == 0;
}

std::string SerializeState(const PeerState& state) {
  std::string text(kStateHeader);
  text.push_back('\n');
  for (const PeerUser& user : state.users) {
    AppendLine(text, {"user", user.name, user.password_hash, user.connection_key, user.last_bind_ip,
                      user.last_bind_time});
  }
  for (const AuthorisedIp& entry : state.ips) {
    AppendLine(text, {"ip", entry.ip, std::to_string(entry.expiry)});
  }
  // Singleton lines are always written, even when empty; "note" with an empty value still has two
  // fields, so ApplyLine accepts it.
  AppendLine(text, {"protection", std::to_string(state.protection)});
  AppendLine(text, {"note", state.server_note});
  AppendLine(text, {"mobiles", state.mobiles});
  AppendLine(text, {"notify", state.notify_add_ip ? "1" : "0", state.notify_change_pass ? "1" : "0",
                    state.notify_login ? "1" : "0"});
  for (const ProtectedSite& site : state.sites) {
    AppendLine(text, {"site", site.name, site.type, site.path});
  }
  for (const std::string& domain : state.cdn_domains) {
    AppendLine(text, {"cdn", domain});
  }
  for (const std::string& notice : state.notices) {
    AppendLine(text, {"notice", notice});
  }
  return text;
}

bool ParseState(std::string_view text, PeerState& state, std::string& error) {
  PeerState parsed;
  std::size_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (line_number == 1) {
      if (line != kStateHeader) {
        error = "not a krvsafe-peer state file";
        return false;
      }
      continue;
    }
    if (line.empty()) {
      continue;
    }
    std::vector<std::string> fields;
    std::size_t field_start = 0;
    while (true) {
      const std::size_t tab = line.find('\t', field_start);
      std::string value;
      // When no tab is left, tab - field_start is huge, and substr clamps it to the rest of the
      // line.
      if (!UnescapeField(line.substr(field_start, tab - field_start), value)) {
        error = "bad escape in line " + std::to_string(line_number);
        return false;
      }
      fields.push_back(std::move(value));
      if (tab == std::string_view::npos) {
        break;
      }
      field_start = tab + 1;
    }
    if (!ApplyLine(fields, parsed)) {
      error = "unreadable line " + std::to_string(line_number);
      return false;
    }
  }
  // Reached only for empty text; a header with no other lines yields a default state.
  if (line_number == 0) {
    error = "empty state file";
    return false;
  }
  // The caller's state changes only after every line has read.
  state = std::move(parsed);
  return true;
}

}  // namespace krv::peer
