// A server peer on a free loopback port with one user, a configuration saved in the
// temporary app folder, a prompter that answers from a script and records every box, a
// place-name lookup from a table, and a scratch hosts file.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "admin/admin_services.h"
#include "admin/changed_flag.h"
#include "channel/server_commands.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "krvsafe-peer/peer_server.h"
#include "monitor/own_address.h"
#include "monitor/prompter.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"
#include "support/test_support.h"

namespace krv::test {

inline constexpr const char* kServer = "127.0.0.1";
inline constexpr const char* kUser = "admin";
inline constexpr const char* kPassword = "Pa55";

struct Prompt {
  std::string caption;
  PromptIcon icon;  // Question for a yes/no question
  std::string text;
  bool operator==(const Prompt&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Prompt& prompt) {
  return out << "{" << prompt.caption << ", icon " << static_cast<int>(prompt.icon) << ", "
             << prompt.text << "}";
}

inline Prompt Info(std::string text) {
  return {"Korvan", PromptIcon::Information, text};
}
inline Prompt Error(std::string text) {
  return {"Korvan", PromptIcon::Error, text};
}
inline Prompt Warning(std::string text) {
  return {"Korvan", PromptIcon::Warning, text};
}
inline Prompt Question(std::string text) {
  return {"Korvan", PromptIcon::Question, text};
}

// Answers questions in the order scripted; an unscripted question fails the test.
class ScriptedPrompter : public Prompter {
 public:
  void Answer(bool yes) { answers_.push_back(yes); }
  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override {
    prompts.push_back({std::string(caption), icon, std::string(text)});
  }
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    prompts.push_back({std::string(caption), PromptIcon::Question, std::string(text)});
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
  }
  bool AllAnswersUsed() const { return answers_.empty(); }

  std::vector<Prompt> prompts;

 private:
  std::deque<bool> answers_;
};

class AdminPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOwnPublicAddress("");
    SetServerListChanged(false);
    peer::PeerOptions options;
    options.address = kServer;
    server_ = std::make_unique<peer::PeerServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    ASSERT_TRUE(server_->AddUser(kUser, kPassword));
    ASSERT_TRUE(WriteDefaultConfiguration());
    services_.limits = SmallLimits();
    services_.locate = [this](const std::string& ip) {
      ++lookups_;
      const auto found = places_.find(ip);
      return found == places_.end() ? std::string() : found->second;
    };
    services_.hosts_path = temp_.File("hosts");
  }

  void TearDown() override {
    server_->Stop();
    SetOwnPublicAddress("");
  }

  // The peer's user bound through the command layer, its record saved with the key.
  void AddBoundRecord() {
    SetServerList("|||" + MakeNewServerRecord(kServer, server_->port(), kUser, kPassword));
    const std::string reply = CServerCmd(services_.limits).Bind(kServer);
    ASSERT_TRUE(reply.starts_with("<ok>")) << reply;
    ASSERT_TRUE(SetServerField(kServer, "connkey", GetTagValue(reply, "<connkey>", "</connkey>")));
    ASSERT_TRUE(SaveConfiguration());
  }

  // A port on which nothing listens: the peer's own, after it stopped.
  int StopServer() {
    server_->Stop();
    return server_->port();
  }

  // The server list as the configuration file holds it; memory is left as it was.
  static std::string StoredServerList() {
    const std::string memory = GetConfigurationText();
    EXPECT_TRUE(LoadConfiguration());
    std::string list = GetServerList();
    SetConfigurationText(memory);
    return list;
  }

  static std::string StoredField(std::string_view field) {
    const std::string name(field);
    std::string record;
    for (const std::string& piece : SplitServerList(StoredServerList())) {
      if (GetTagValue(piece, "<ip>", "</ip>") == kServer) record = piece;
    }
    return GetTagValue(record, "<" + name + ">", "</" + name + ">");
  }

  static std::string MemoryField(std::string_view field) {
    const std::string name(field);
    return GetTagValue(FindServerRecord(kServer), "<" + name + ">", "</" + name + ">");
  }

  static std::string OperationLog() {
    return ReadRawFile(GetLogDir() + "sys" + GetDateText() + ".log");
  }
  static std::string SystemLog() { return ReadRawFile(GetLogDir() + "system.log"); }

  std::size_t RequestCount() const { return server_->ReceivedRequests().size(); }

  TempDir temp_;
  ScopedClock clock_{2024, 5, 3, 10};
  ScriptedPrompter prompter_;
  AdminServices services_;
  std::map<std::string, std::string> places_;
  int lookups_ = 0;
  std::unique_ptr<peer::PeerServer> server_;
};

}  // namespace krv::test
