/*
 * IsValidIPv4 must accept only four dotted decimal parts from 0 to 255, with no leading zeros,
 * signs, spaces, trailing characters or missing or extra parts.
 */
#include "foundation/addresses.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(IsValidIPv4Test, OnlyTheCanonicalDottedFormPasses) {
  struct Case {
    const char* text;
    bool valid;
  } const cases[] = {
      {"192.168.1.1", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"192.168.01.1", false},
      {" 1.2.3.4", false},
      {"1.2.3.4 ", false},
      {"256.1.1.1", false},
      {"-1.2.3.4", false},
      {"+1.2.3.4", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.4x", false},
      {"", false},
      {"a.b.c.d", false},
      {"4294967297.1.1.1", false},
      {"1..2.3", false},
      {"1.2.3.4\n", false},
      {"01.2.3.4", false},
  };
  for (const Case& c : cases) {
    // Quotes the text so that leading or trailing whitespace is visible in a failure.
    EXPECT_EQ(IsValidIPv4(c.text), c.valid) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace krv
