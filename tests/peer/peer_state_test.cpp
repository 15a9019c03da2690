/*
 * Tests the peer's state model. SerializeState and ParseState round-trip each kind of record, and
 * ParseState rejects malformed text without touching the state it was given. Passwords are stored
 * as salted hashes, and user names are normalised before storing. MakeFullState fills fields with
 * awkward content such as tabs, newlines, backslashes, an empty notice and a GBK character whose
 * trail byte is a backslash.
 */
#include "krvsafe-peer/peer_state.h"

#include <gtest/gtest.h>

namespace krv::peer {
namespace {

PeerState MakeFullState() {
  PeerState state;
  EXPECT_TRUE(SetUserPassword(state, "Ad min", "secret"));
  state.users[0].connection_key = "k3y";
  state.users[0].last_bind_ip = "10.0.0.5";
  state.users[0].last_bind_time = "2024-05-01 10:00:00";
  // The second entry expires at ForeverStamp, which must read back as that same value.
  state.ips = {{"1.2.3.4", 100}, {"5.6.7.8", ForeverStamp()}};
  state.protection = kProtectionOffForever;
  // "\x95\x5C" is a GBK character whose trail byte is a backslash.
  state.server_note = "note\twith\ttabs\nand \x95\x5C \\ lines\r";
  state.mobiles = "|138|139|";
  state.notify_change_pass = false;
  state.sites = {{"site", "web", "/var/www"}, {"ftp", "ftp", ""}};
  state.cdn_domains = {"a.example", "b.example"};
  state.notices = {"2024-05-01 10:00:00 ip admin [x]", ""};
  return state;
}

TEST(PeerStateTest, SerializedStateReadsBackUnchanged) {
  const PeerState state = MakeFullState();
  PeerState read;
  std::string error;
  ASSERT_TRUE(ParseState(SerializeState(state), read, error)) << error;
  // Comparing the two serialisations covers every field at once; the single-field checks that
  // follow give clearer failures.
  EXPECT_EQ(SerializeState(read), SerializeState(state));
  ASSERT_EQ(read.users.size(), 1u);
  EXPECT_EQ(read.users[0].name, "admin");
  EXPECT_EQ(read.server_note, state.server_note);
  EXPECT_EQ(read.ips[1].expiry, ForeverStamp());
  EXPECT_FALSE(read.notify_change_pass);
  EXPECT_EQ(read.notices, state.notices);
}

TEST(PeerStateTest, UnreadableFilesAreRefusedWithAReason) {
  const std::string header = "krvsafe-peer-state\t1\n";
  const struct {
    const char* name;
    std::string text;
  } kCases[] = {
      {"empty", ""},
      {"foreign header", "hello\n"},
      {"unknown kind", header + "colour\tred\n"},
      {"bad number", header + "ip\t1.2.3.4\tsoon\n"},
      {"bad escape", header + "note\tx\\q\n"},
      {"missing field", header + "site\tname\ttype\n"},
  };
  for (const auto& c : kCases) {
    PeerState state;
    state.server_note = "kept";
    std::string error;
    // Each case fails with a reason while the note set beforehand stays "kept", so a failed parse
    // leaves the target unchanged.
    EXPECT_FALSE(ParseState(c.text, state, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(state.server_note, "kept") << c.name;
  }
}

TEST(PeerStateTest, PasswordsAreStoredSaltedAndChecked) {
  const std::string first = HashPassword("secret");
  EXPECT_EQ(first.find("secret"), std::string::npos);
  // Two hashes of one password differ, so each carries its own salt, and the first still checks
  // against the password.
  EXPECT_NE(first, HashPassword("secret"));
  EXPECT_TRUE(CheckPassword("secret", first));
  EXPECT_FALSE(CheckPassword("Secret", first));
  EXPECT_FALSE(CheckPassword("", first));
  EXPECT_FALSE(CheckPassword("secret", "plain"));
}

TEST(PeerStateTest, UserNamesAreStoredWithoutBlanksInLowerCase) {
  PeerState state;
  // Blanks are removed and case is lowered, so " Ad Min " and "admin" are one user and the second
  // call replaces its password.
  EXPECT_TRUE(SetUserPassword(state, " Ad Min ", "one"));
  EXPECT_TRUE(SetUserPassword(state, "admin", "two"));
  ASSERT_EQ(state.users.size(), 1u);
  EXPECT_TRUE(CheckPassword("two", state.users[0].password_hash));
  EXPECT_NE(FindUser(state, "ADMIN"), nullptr);
  // Empty names, all-blank names and names with '<', '>' or '|' are refused, as are empty
  // passwords and passwords with angle brackets; none of these calls adds a user.
  for (const char* name : {"", "  ", "a<b", "a>b", "a|b"}) {
    EXPECT_FALSE(SetUserPassword(state, name, "pw")) << name;
  }
  for (const char* password : {"", "p<w", "p>w"}) {
    EXPECT_FALSE(SetUserPassword(state, "other", password)) << password;
  }
  EXPECT_EQ(state.users.size(), 1u);
}

}  // namespace
}  // namespace krv::peer
