// krvsafe driven in-process: a server peer on a free loopback port with one user, a
// temporary app folder given with --app-dir, no terminal, and the exchange bounds of a
// test, so that a refused connection costs milliseconds. Every Run() is a fresh process
// as far as the process-wide own address is concerned.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/codec.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe/cli.h"
#include "monitor/own_address.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"
#include "support/test_support.h"

namespace krv::test {

inline constexpr const char* kServer = "127.0.0.1";
inline constexpr const char* kUser = "admin";
inline constexpr const char* kPassword = "Pa55word";

// A GBK text as the terminal receives it.
inline std::string Utf8(std::string_view gbk) {
  return GbkToUtf8(gbk);
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOwnPublicAddress("");
    server_ = StartPeer(kServer);
    host_.services.limits.connect_pause_ms = 20;
    host_.services.limits.retry_pause_ms = 20;
    host_.services.limits.reply_idle_ms = 150;
    host_.services.limits.total_ms = 20000;
  }

  void TearDown() override {
    for (auto& peer : peers_) peer->Stop();
    SetOwnPublicAddress("");
  }

  std::unique_ptr<peer::PeerServer> MakePeer(const std::string& address) {
    peer::PeerOptions options;
    options.address = address;
    auto peer = std::make_unique<peer::PeerServer>(options);
    std::string error;
    EXPECT_TRUE(peer->Start(&error)) << address << ": " << error;
    EXPECT_TRUE(peer->AddUser(kUser, kPassword));
    return peer;
  }

  peer::PeerServer* StartPeer(const std::string& address) {
    peers_.push_back(MakePeer(address));
    return peers_.back().get();
  }

  // Runs krvsafe with --app-dir the temporary folder; input is standard input.
  int Run(std::vector<std::string> args, const std::string& input = "") {
    args.push_back("--app-dir");
    args.push_back(temp_.path());
    in_.clear();
    in_.str(input);
    out_.str("");
    err_.str("");
    SetOwnPublicAddress("");
    return cli::Run(args, in_, out_, err_, host_);
  }

  int Bind(const std::string& address, int port, std::vector<std::string> extra = {},
           const std::string& password = kPassword) {
    std::vector<std::string> args = {"bind",   address, "--port",          std::to_string(port),
                                     "--user", kUser,   "--password-stdin"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args, password + "\n");
  }
  int BindPeer() { return Bind(kServer, server_->port()); }

  // A port on 127.0.0.1 where nothing listens: a connection is refused at once.
  int DeadPort() {
    auto peer = MakePeer(kServer);
    const int port = peer->port();
    peer->Stop();
    return port;
  }

  // The configuration as the file holds it.
  static std::string StoredRecord(const std::string& address) {
    EXPECT_TRUE(LoadConfiguration());
    return FindServerRecord(address);
  }
  static std::string Field(const std::string& record, const std::string& name) {
    return GetTagValue(record, "<" + name + ">", "</" + name + ">");
  }

  static std::string OperationLog() {
    return ReadRawFile(GetLogDir() + "sys" + GetDateText() + ".log");
  }
  static std::string SystemLog() { return ReadRawFile(GetLogDir() + "system.log"); }

  // A person at the terminal who types the answers in turn; every prompt is kept.
  void AnswerAtTerminal(std::vector<std::string> answers) {
    answers_ = std::move(answers);
    host_.ask = [this](std::string_view prompt, bool secret, std::string& line) {
      prompts_ += std::string(prompt) + (secret ? "(secret)\n" : "\n");
      if (answers_.empty()) return false;
      line = answers_.front();
      answers_.erase(answers_.begin());
      return true;
    };
  }
  const std::string& prompts() const { return prompts_; }

  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

  TempDir temp_;
  ScopedClock clock_{2024, 5, 3, 10};
  cli::CliHost host_;
  std::vector<std::unique_ptr<peer::PeerServer>> peers_;
  peer::PeerServer* server_ = nullptr;
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::vector<std::string> answers_;
  std::string prompts_;
};

// A client bound to the peer, with a quiet peer: the peer's own notice of the binding
// is gone, and this client's address is authorised already, so a scan adds no notice of
// its own and a test sees only what it queues.
class BoundCliTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(BindPeer(), 0) << err();
    server_->UpdateState([](peer::PeerState& state) {
      state.notices.clear();
      state.ips.push_back({kServer, peer::ForeverStamp()});
    });
  }
};

}  // namespace krv::test
