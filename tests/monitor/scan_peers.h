// Server peers on loopback addresses (127.0.0.1, 127.0.0.2, ...) for scan tests, and
// the configuration records that point the command layer at them. Every peer already
// knows the connection key and has the test's own address authorised, so a scan sees
// exactly the notifications a test queues.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "krvsafe-peer/peer_server.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv::test {

inline constexpr const char* kPeerUser = "admin";
inline constexpr const char* kPeerPassword = "Pa55";
inline constexpr const char* kPeerKey = "ScanTestKey12345";

class ScanPeers {
 public:
  ~ScanPeers() { StopAll(); }

  // Stops every peer: connections held open by a silent one are closed.
  void StopAll() {
    for (auto& peer : peers_) {
      peer->Stop();
    }
  }

  // Starts a peer on address and lists it in the configuration, with listed_password as
  // the record's password.
  peer::PeerServer& Start(const std::string& address,
                          const std::string& listed_password = kPeerPassword) {
    peer::PeerOptions options;
    options.address = address;
    auto peer = std::make_unique<peer::PeerServer>(options);
    std::string error;
    EXPECT_TRUE(peer->Start(&error)) << address << ": " << error;
    EXPECT_TRUE(peer->AddUser(kPeerUser, kPeerPassword));
    peer->UpdateState([](peer::PeerState& state) {
      peer::FindUser(state, kPeerUser)->connection_key = kPeerKey;
      state.ips.push_back({"127.0.0.1", peer::ForeverStamp()});
      state.notices.clear();
    });
    AddRecord(address, peer->port(), listed_password);
    peers_.push_back(std::move(peer));
    return *peers_.back();
  }

  // Lists a server in the configuration; nothing need answer there.
  void AddRecord(const std::string& address, int port,
                 const std::string& password = kPeerPassword) {
    records_ += "|||" + MakeNewServerRecord(address, port, kPeerUser, password) + "<connkey>" +
                kPeerKey + "</connkey>";
    SetConfigurationText(settings_ + "<serverlist>" + records_ + "</serverlist>");
  }

  // "requestrate" and the like, kept in front of the server list.
  void SetSettings(const std::string& settings) {
    settings_ = settings;
    SetConfigurationText(settings_ + "<serverlist>" + records_ + "</serverlist>");
  }

 private:
  std::vector<std::unique_ptr<peer::PeerServer>> peers_;
  std::string records_;
  std::string settings_;
};

}  // namespace krv::test
