#include "system/hardware.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "foundation/datetime.h"
#include "support/test_support.h"

namespace krv {
namespace {

using HardwareTest = test::TempDirTest;

TEST_F(HardwareTest, ProductIdComesFromTheMachineIdFile) {
  struct Case {
    const char* content;
    const char* product_id;
  };
  const Case cases[] = {
      {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3d1219c7c4c5404aaa1f6d2a48adfda4"},
      {"  abc \r\nsecond line\n", "abc"},
      {"ab\n", kFallbackProductId},
      {"", kFallbackProductId},
  };
  for (const Case& c : cases) {
    test::WriteRawFile(temp_.File("machine-id"), c.content);
    EXPECT_EQ(CHardware(temp_.File("machine-id"), temp_.path(), temp_.path()).GetProductId(),
              c.product_id)
        << c.content;
  }
  EXPECT_EQ(CHardware(temp_.File("absent"), temp_.path(), temp_.path()).GetProductId(),
            kFallbackProductId);
}

TEST_F(HardwareTest, IdentityJoinsProductIdStampAndDiskSize) {
  test::WriteRawFile(temp_.File("machine-id"), "abcdef\n");
  const CHardware hardware(temp_.File("machine-id"), temp_.path(), temp_.path());
  std::string stamp;
  std::string date;
  GetFileStamp(temp_.path(), stamp, date);
  struct statx info {};
  if (statx(AT_FDCWD, temp_.path().c_str(), 0, STATX_BTIME, &info) != 0 ||
      (info.stx_mask & STATX_BTIME) == 0) {
    stamp = "14700";  // a file system without creation times
  }
  EXPECT_EQ(hardware.GetSystemStamp(), stamp);
  EXPECT_TRUE(std::regex_match(hardware.GetDiskSizeText(), std::regex("[1-9][0-9]*")));
  EXPECT_EQ(hardware.GetMachineIdentity(), "1abcdef" + stamp + hardware.GetDiskSizeText());
}

TEST_F(HardwareTest, UnreadableSourcesGiveTheFixedTexts) {
  const CHardware hardware(temp_.File("absent"), temp_.File("absent/"), temp_.File("absent/"));
  EXPECT_EQ(hardware.GetMachineIdentity(),
            std::string("1") + kFallbackProductId + "14700" + kFallbackDiskSize);
}

TEST_F(HardwareTest, InstalledHardwareIsUsedUntilRemoved) {
  auto other = std::make_shared<const CHardware>(temp_.File("absent"), temp_.path(), temp_.path());
  InstallHardware(other);
  EXPECT_EQ(CurrentHardware(), other);
  InstallHardware(nullptr);
  EXPECT_NE(CurrentHardware(), other);
  EXPECT_NE(CurrentHardware(), nullptr);
}

}  // namespace
}  // namespace krv
