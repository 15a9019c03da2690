#include "monitor/own_address_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "monitor/own_address.h"
#include "monitor/scan_concurrency.h"
#include "monitor/scan_peers.h"
#include "support/test_support.h"

namespace krv {
namespace {

class OwnAddressProbeTest : public test::TempDirTest {
 protected:
  // The own address is shared state; clearing it before and after each test keeps one test's
  // result from reaching another.
  void SetUp() override { SetOwnPublicAddress(""); }
  void TearDown() override { SetOwnPublicAddress(""); }
  test::ScanPeers peers_;
};

TEST_F(OwnAddressProbeTest, FirstAnswerEndsTheQuestionsToSilentServers) {
  std::vector<std::string> servers;
  for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    peers_.Start(address).SetFault({peer::FaultMode::Silent});
    servers.push_back(address);
  }
  peers_.Start("127.0.0.5");
  servers.push_back("127.0.0.5");
  ExchangeLimits limits = test::SmallLimits();
  limits.reply_idle_ms = 600000;  // only the first answer ends the silent exchanges
  limits.total_ms = 600000;

  auto learned = std::async(std::launch::async, [&] {
    return ProbeOwnPublicAddress(servers, limits, kDefaultScanConcurrency);
  });
  // A watchdog, not a speed target: waiting for the silent servers would take minutes.
  if (learned.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the probe waited for the silent servers";
    // Stopping the peers lets the probe return, so get() below does not block for minutes.
    peers_.StopAll();
  }
  EXPECT_TRUE(learned.get());
  EXPECT_EQ(GetOwnPublicAddress(), "127.0.0.1");
}

}  // namespace
}  // namespace krv
