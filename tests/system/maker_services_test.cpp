/*
 * Checks that LoadMakerServices reads host names and location credentials from the "Services"
 * section of an ini file in a temporary folder, falling back to built-in values. It also checks
 * that GetWebPageAddress builds each page's address from web_host.
 */
#include "system/maker_services.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "system/web_links.h"

namespace krv {
namespace {

class MakerServicesTest : public test::TempDirTest {
 protected:
  // The file is never written before the first test, so it reads as empty.
  CIniReader ini_{temp_.File("KrvSafeClient.ini")};
};

TEST_F(MakerServicesTest, BuiltInServicesAndCredentialDefaults) {
  const MakerServices services = LoadMakerServices(ini_);
  EXPECT_EQ(services.update_host, "update.korvantesmo.com");
  EXPECT_EQ(services.web_host, "www.korvantesmo.com");
  EXPECT_EQ(services.location_base, "http://ip.korvantesmo.com/ipaddr.asp");
  EXPECT_EQ(services.location_user, "QPX4821VIEWER");
  EXPECT_EQ(services.location_password, "QPX4821VIEWERCODE");
}

// WriteValue takes value, key and section in that order. LocationHost is wrapped into an http
// address ending in /ipaddr.asp.
TEST_F(MakerServicesTest, SettingsOverrideHostsAndCredentials) {
  ASSERT_TRUE(ini_.WriteValue("127.0.0.1:8080", "UpdateHost", "Services"));
  ASSERT_TRUE(ini_.WriteValue("www.example.com", "WebHost", "Services"));
  ASSERT_TRUE(ini_.WriteValue("127.0.0.1:9090", "LocationHost", "Services"));
  ASSERT_TRUE(ini_.WriteValue("someone", "LocationUser", "Services"));
  ASSERT_TRUE(ini_.WriteValue("other secret", "LocationPassword", "Services"));
  const MakerServices services = LoadMakerServices(ini_);
  EXPECT_EQ(services.update_host, "127.0.0.1:8080");
  EXPECT_EQ(services.web_host, "www.example.com");
  EXPECT_EQ(services.location_base, "http://127.0.0.1:9090/ipaddr.asp");
  EXPECT_EQ(services.location_user, "someone");
  EXPECT_EQ(services.location_password, "other secret");
}

TEST_F(MakerServicesTest, HostsWithOtherCharactersAreIgnored) {
  // Each value overwrites the last. A '/', '?', space or '@' makes the host fall back to the
  // default.
  for (const char* host : {"evil.example.com/path?", "a b", "user@host"}) {
    ASSERT_TRUE(ini_.WriteValue(host, "UpdateHost", "Services"));
    EXPECT_EQ(LoadMakerServices(ini_).update_host, "update.korvantesmo.com") << host;
  }
}

TEST(WebLinksTest, PageAddresses) {
  MakerServices services;
  services.web_host = "www.example.com";
  struct Case {
    WebPage page;
    const char* address;
  } cases[] = {
      {WebPage::Home, "https://www.example.com/"},
      {WebPage::HelpCenter, "https://www.example.com/help/tsm/"},
      {WebPage::Feedback, "https://www.example.com/help/jianyi.html"},
      {WebPage::Product, "https://www.example.com/soft/tsm/?from=vuzuru"},
      {WebPage::About, "http://www.example.com/security/gaoji.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetWebPageAddress(c.page, services), c.address);
  }
}

}  // namespace
}  // namespace krv
