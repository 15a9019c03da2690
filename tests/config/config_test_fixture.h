// A fresh app folder, a fixed local time (2026-03-07 09:05:00) and a machine of the
// test's own, so configuration files can be written on one "computer" and read on
// another.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/files.h"
#include "storage/configuration.h"
#include "support/test_support.h"
#include "system/hardware.h"

namespace krv::test {

class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() : clock_(2026, 3, 7, 9, 5, 0) {
    CreateFolder(MachinesDir());
    UseMachine("machine-a");
    SetConfigurationText("");
  }
  ~ConfigTest() override {
    InstallHardware(nullptr);
    SetConfigurationText("");
  }

  // Poses as the computer whose machine id is id (same folders, so only the id differs).
  void UseMachine(const std::string& id) {
    const std::string id_path = MachinesDir() + id;
    WriteRawFile(id_path, id + "\n");
    InstallHardware(std::make_shared<const CHardware>(id_path, MachinesDir(), MachinesDir()));
  }

  std::string MachinesDir() const { return temp_.File("machines/"); }

  TempDir temp_;
  ScopedClock clock_;
};

}  // namespace krv::test
