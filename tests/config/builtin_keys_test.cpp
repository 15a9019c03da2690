/*
 * Checks the two built-in keys, each of which can be overridden by a scrambled value under the
 * settings ini's Security section. A default must be printable ASCII of its declared length. A
 * well-formed override replaces the default, and any malformed one falls back to it. Overriding
 * ConfigKeyConstant makes the existing configuration file unloadable until the override is
 * emptied.
 */
#include "storage/builtin_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/config_test_fixture.h"
#include "foundation/scramble.h"
#include "storage/configuration.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

// Pairs the ini key's name with the expected length and the getter that returns the key in force.
struct BuiltinKey {
  const char* name;
  std::size_t length;
  std::function<std::string()> get;
};
const BuiltinKey kBuiltinKeys[] = {
    {"FrameSeed", kFrameSeedLength, GetFrameSeed},
    {"ConfigKeyConstant", kConfigKeyConstantLength, GetConfigKeyConstant},
};

// Scrambles with the kBuiltinKey parameters, and test AWellFormedOverrideReplacesTheDefault shows
// the getters accept what it produces.
std::string Scramble(const std::string& plain) {
  return ScrambleText(plain, kBuiltinKeyK1, kBuiltinKeyK2, kBuiltinKeyInitial);
}

class BuiltinKeysTest : public test::ConfigTest {
 protected:
  void Override(const std::string& name, const std::string& scrambled) {
    ASSERT_TRUE(CIniReader(GetSettingsIniPath()).WriteValue(scrambled, name, "Security"));
  }
};

TEST_F(BuiltinKeysTest, DefaultsArePrintableTextsOfTheirLength) {
  for (const BuiltinKey& key : kBuiltinKeys) {
    const std::string value = key.get();
    EXPECT_EQ(value.size(), key.length) << key.name;
    for (const char c : value) {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << key.name;
    }
  }
}

TEST_F(BuiltinKeysTest, AWellFormedOverrideReplacesTheDefault) {
  for (const BuiltinKey& key : kBuiltinKeys) {
    // Takes a prefix of key.length characters, and checks it differs from the default so that a
    // match afterwards proves the override was used.
    const std::string value = std::string("0123456789abcdef").substr(0, key.length);
    ASSERT_NE(key.get(), value);
    Override(key.name, Scramble(value));
    EXPECT_EQ(key.get(), value) << key.name;
  }
}

TEST_F(BuiltinKeysTest, AMalformedOverrideFallsBackToTheDefault) {
  for (const BuiltinKey& key : kBuiltinKeys) {
    SCOPED_TRACE(key.name);
    const std::string fallback = key.get();
    const std::string good(key.length, 'x');
    // The unscrambled text is padded to exactly twice the key length ("NOT-SCRAMBLED" is 13
    // characters), so it can fail only by its content, not by its size.
    const std::string malformed[] = {
        Scramble(good.substr(1)),           // too short
        Scramble(good + "x"),               // too long
        Scramble("\x01" + good.substr(1)),  // not printable
        "NOT-SCRAMBLED" + std::string(key.length * 2 - 13, 'a'),
        Scramble(good).substr(1),  // odd length
    };
    for (const std::string& scrambled : malformed) {
      Override(key.name, scrambled);
      EXPECT_EQ(key.get(), fallback) << scrambled;
    }
  }
}

TEST_F(BuiltinKeysTest, AnotherConfigKeyConstantLocksOutTheExistingFile) {
  ASSERT_TRUE(WriteDefaultConfiguration());
  Override("ConfigKeyConstant", Scramble("another-constant"));
  EXPECT_FALSE(LoadConfiguration());
  // An empty override clears the change, and the default constant opens the file again.
  Override("ConfigKeyConstant", "");
  EXPECT_TRUE(LoadConfiguration());
}

}  // namespace
}  // namespace krv
