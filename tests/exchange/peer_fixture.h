// A server peer on a free loopback port with one bound user, and the configuration
// record that points the command layer at it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "channel/exchange_limits.h"
#include "channel/server_commands.h"
#include "foundation/markup.h"
#include "krvsafe-peer/peer_server.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "support/test_support.h"

namespace krv::test {

inline constexpr const char* kPeerAddress = "127.0.0.1";

class PeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer::PeerOptions options;
    options.address = kPeerAddress;
    server_ = std::make_unique<peer::PeerServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    ASSERT_TRUE(server_->AddUser("admin", "Pa55"));
    WriteRecord("");
    const std::string bound = CServerCmd().Bind(kPeerAddress);
    ASSERT_TRUE(bound.starts_with("<ok>")) << bound;
    connection_key_ = GetTagValue(bound, "<connkey>", "</connkey>");
    ASSERT_FALSE(connection_key_.empty());
    WriteRecord(connection_key_);
  }

  void TearDown() override { server_->Stop(); }

  // The only record of the configuration: the peer's address and port, user admin.
  void WriteRecord(const std::string& connection_key, int port = 0) {
    record_ =
        MakeNewServerRecord(kPeerAddress, port != 0 ? port : server_->port(), "admin", "Pa55");
    if (!connection_key.empty()) {
      record_ += "<connkey>" + connection_key + "</connkey>";
    }
    SetConfigurationText("<serverlist>|||" + record_ + "</serverlist>");
  }

  std::string LastRequest() const {
    const auto requests = server_->ReceivedRequests();
    return requests.empty() ? std::string() : requests.back();
  }

  std::unique_ptr<peer::PeerServer> server_;
  std::string connection_key_;
  std::string record_;
};

}  // namespace krv::test
