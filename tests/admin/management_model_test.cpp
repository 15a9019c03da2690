// Reading a command 5 reply into what the management window shows.
#include "admin/management_model.h"

#include <gtest/gtest.h>

#include "admin/admin_fixture.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

// The address the model is built for. It is not among the listed addresses, so the own-machine
// marker comes only from the client address passed to ShowReply.
constexpr const char* kAddress = "10.0.0.5";

// Model fixture with no server: a clock fixed at 10:00 on 2024-05-03, a temporary directory for
// the settings file, and a locate function. That function records each lookup and knows a place
// only for 1.2.3.4.
class ManagementModelTest : public ::testing::Test {
 protected:
  ManagementModelTest() {
    services_.locate = [this](const std::string& ip) {
      looked_up_.push_back(ip);
      return ip == "1.2.3.4" ? std::string("广东省深圳市") : std::string();
    };
  }

  // Turns minutes relative to the fixed clock into an expiry stamp. For example, Expiry(-5) is
  // 09:55 that day.
  static std::string Expiry(int minutes_from_now) {
    return std::to_string(MakeMinuteStamp(2024, 5, 3, 10, 0) + minutes_from_now);
  }

  test::TempDir temp_;
  test::ScopedClock clock_{2024, 5, 3, 10};
  AdminServices services_;
  std::vector<std::string> looked_up_;
};

TEST_F(ManagementModelTest, BeforeTheFirstFetchShowsTheAddressAndEmptyLists) {
  const ManagementModel model(kAddress);
  EXPECT_EQ(model.view().server_label, kAddress);
  EXPECT_EQ(model.view().site_count_label, "1、正在保护的站点（0 个）");
  EXPECT_EQ(model.view().ip_count_label, "2、授权IP清单（0 条）");
}

TEST_F(ManagementModelTest, AuthorisedAddressesShowPlaceOwnMarkerAndValidity) {
  ManagementModel model(kAddress);
  const std::string reply = "<ok><iplist>1.2.3.4:" + Expiry(10001) + "|5.6.7.8:" + Expiry(10000) +
                            "|9.9.9.9:" + Expiry(-5) + "|8.8.8.8:" + Expiry(0) +
                            "|nocolon|:||7.7.7.7:abc</iplist>";
  model.ShowReply(reply, "1.2.3.4", services_);

  const std::vector<IpRow>& rows = model.view().ips;
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::array<std::string, 3>> expected = {
      {"1", "1.2.3.4（广东省深圳市）[本机]", "永久"},
      {"2", "5.6.7.8", "剩余：10000分钟"},
      {"3", "9.9.9.9", "剩余：-5分钟"},
      {"4", "8.8.8.8", "剩余：0分钟"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, expected[i][0]);
    EXPECT_EQ(rows[i].address, expected[i][1]);
    EXPECT_EQ(rows[i].validity, expected[i][2]);
    EXPECT_EQ(rows[i].other, "-");
  }
  // An expiry that is not a number reads as 0: long past.
  EXPECT_EQ(rows[4].address, "7.7.7.7");
  EXPECT_TRUE(rows[4].validity.starts_with("剩余：-")) << rows[4].validity;
  EXPECT_EQ(model.view().ip_count_label, "2、授权IP清单（5 条）");
  // Each kept address is located once, in reply order; dropped pieces are never looked up.
  EXPECT_EQ(looked_up_,
            (std::vector<std::string>{"1.2.3.4", "5.6.7.8", "9.9.9.9", "8.8.8.8", "7.7.7.7"}));
}

// With default services no place is found at first, so the cell is the address plus marker and ip
// holds the bare address. ShowIpLocation later puts a place before the marker. An empty place
// leaves the cell bare, and a row past the end returns false.
TEST_F(ManagementModelTest, PlacesThatArriveLaterFillTheirRows) {
  ManagementModel model(kAddress);
  model.ShowReply("<ok><iplist>1.2.3.4:1|5.6.7.8:1</iplist>", "1.2.3.4", AdminServices{});
  EXPECT_EQ(model.view().ips[0].address, "1.2.3.4[本机]");
  EXPECT_EQ(model.view().ips[0].ip, "1.2.3.4");

  const struct {
    std::size_t row;
    const char* location;
    bool shown;
    const char* cell;
  } cases[] = {
      {0, "广东省深圳市", true, "1.2.3.4（广东省深圳市）[本机]"},
      {1, "", true, "5.6.7.8"},
      {1, "美国", true, "5.6.7.8（美国）"},
      {2, "美国", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(model.ShowIpLocation(c.row, c.location), c.shown);
    if (c.shown) {
      EXPECT_EQ(model.view().ips[c.row].address, c.cell);
    }
  }
  // The prefill uses the bare ip field, not the cell with its place and marker.
  EXPECT_EQ(MakeExtendPrefill(model.view(), 0), "1.2.3.4");
}

// Records are split on "|||" and fields on "|". Empty fields are dropped before positions are
// given out, so "站点三||/srv/c" takes /srv/c as its type. Fields are name, type, path, and extra
// ones are ignored. A record with fewer than two non-empty fields is dropped.
TEST_F(ManagementModelTest, SiteRecordsDropEmptyFieldsAndShortRecords) {
  ManagementModel model(kAddress);
  model.ShowReply(
      "<ok><adminsiteftp>站点一|网站|/var/www/a|||站点二|FTP|||孤单|||站点三||/srv/c|||"
      "四|类|/p|多余</adminsiteftp>",
      "", services_);
  const std::vector<SiteRow>& rows = model.view().sites;
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::array<std::string, 4>> expected = {
      {"1", "站点一", "/var/www/a", "网站"},
      {"2", "站点二", "", "FTP"},
      {"3", "站点三", "", "/srv/c"},
      {"4", "四", "/p", "类"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, expected[i][0]);
    EXPECT_EQ(rows[i].name, expected[i][1]);
    EXPECT_EQ(rows[i].path, expected[i][2]);
    EXPECT_EQ(rows[i].type, expected[i][3]);
  }
  EXPECT_EQ(model.view().site_count_label, "1、正在保护的站点（4 个）");
}

// "-1" means closed for good. "0", an empty value or a non-number give no label. A positive number
// gives the minutes left, read from its leading digits, so "12abc" reads as 12. The helper and
// ShowReply must agree on every case.
TEST_F(ManagementModelTest, ProtectionLabelFollowsTheOffValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"-1", "网站防护已关闭（长期）"},
      {"0", ""},
      {"", ""},
      {"abc", ""},
      {"45", "网站后台防护已关闭（剩余45分钟）"},
      {"12abc", "网站后台防护已关闭（剩余12分钟）"},
  };
  for (const auto& [off, label] : cases) {
    SCOPED_TRACE(off);
    EXPECT_EQ(MakeProtectionLabel(off), label);
    ManagementModel model(kAddress);
    model.ShowReply(std::string("<ok><off>") + off + "</off>", "", services_);
    EXPECT_EQ(model.view().protection_label, label);
  }
}

// The note is trimmed, shown after the address and written to the settings file under that
// address. "0" turns a flag off and "1" on, and a missing flag counts as on. The mobiles lose
// their empty pieces and are joined again with "|".
TEST_F(ManagementModelTest, NoteFlagsAndMobiles) {
  ManagementModel model(kAddress);
  model.ShowReply(
      "<ok><servernote>  主站  </servernote><msgaddip>0</msgaddip><msglongin>1</msglongin>"
      "<mobiles>||13800000000|13900000000|</mobiles>",
      "", services_);
  const ManagementView& view = model.view();
  EXPECT_EQ(view.server_label, "10.0.0.5（主站）");
  EXPECT_EQ(CIniReader(GetSettingsIniPath()).GetServerNote(kAddress), "主站");
  EXPECT_FALSE(view.notify_add_ip);
  EXPECT_TRUE(view.notify_login);
  EXPECT_TRUE(view.notify_change_pass) << "a missing value is not \"0\"";
  EXPECT_EQ(view.mobiles, "13800000000|13900000000");

  // An empty note is stored too, and the label falls back to the address.
  model.ShowReply("<ok><servernote> </servernote>", "", services_);
  EXPECT_EQ(model.view().server_label, kAddress);
  EXPECT_EQ(CIniReader(GetSettingsIniPath()).ReadValue("SvNote", kAddress), "");
}

// An error reply empties both lists and resets the IP count label. The note and the protection
// label from the earlier reply stay.
TEST_F(ManagementModelTest, AFailedReplyEmptiesTheListsAndKeepsTheRest) {
  ManagementModel model(kAddress);
  model.ShowReply(
      "<ok><servernote>主站</servernote><off>-1</off><iplist>1.1.1.1:1</iplist>"
      "<adminsiteftp>a|b</adminsiteftp>",
      "", services_);
  model.ShowReply("<err><data>x</data>", "", services_);
  EXPECT_TRUE(model.view().ips.empty());
  EXPECT_TRUE(model.view().sites.empty());
  EXPECT_EQ(model.view().ip_count_label, "2、授权IP清单（0 条）");
  EXPECT_EQ(model.view().server_label, "10.0.0.5（主站）");
  EXPECT_EQ(model.view().protection_label, "网站防护已关闭（长期）");
}

// A row index outside the list on either side gives an empty prefill.
TEST_F(ManagementModelTest, ExtendStartsFromTheChosenRowOrEmpty) {
  ManagementModel model(kAddress);
  model.ShowReply("<ok><iplist>1.2.3.4:1|5.6.7.8:1</iplist>", "1.2.3.4", services_);
  EXPECT_EQ(MakeExtendPrefill(model.view(), 0), "1.2.3.4");
  EXPECT_EQ(MakeExtendPrefill(model.view(), 1), "5.6.7.8");
  EXPECT_EQ(MakeExtendPrefill(model.view(), -1), "");
  EXPECT_EQ(MakeExtendPrefill(model.view(), 2), "");
}

// Trims outer blanks and cuts at the first full-width bracket or marker. Empty input stays empty.
TEST(ExtractRowAddressTest, CutsPlaceAndMarker) {
  EXPECT_EQ(ExtractRowAddress(" 1.2.3.4（广东省）[本机] "), "1.2.3.4");
  EXPECT_EQ(ExtractRowAddress("1.2.3.4[本机]"), "1.2.3.4");
  EXPECT_EQ(ExtractRowAddress("1.2.3.4"), "1.2.3.4");
  EXPECT_EQ(ExtractRowAddress(""), "");
}

}  // namespace
}  // namespace krv
