// What every administration window test needs: the app folder in a temporary folder,
// the reference peer on loopback with one user, the configuration holding its binding,
// place names from a table, and a scratch hosts file. Boxes are answered through the
// prompter's hook; Prompts() reads them back in the rules' text.
#pragma once

#include <QTest>
#include <QWidget>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "admin/admin_services.h"
#include "admin/server_binding.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "gui/common/gbk_text.h"
#include "gui/common/qt_prompter.h"
#include "krvsafe-peer/peer_server.h"
#include "monitor/own_address.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"
#include "support/gui_test_support.h"

namespace krv::gui::test {

inline constexpr const char* kServer = "127.0.0.1";
inline constexpr const char* kUser = "admin";
inline constexpr const char* kPassword = "Pa55";

// One box as the rules wrote it: its icon (Question for a yes/no question) and text.
struct Shown {
  PromptIcon icon;
  std::string text;
  bool operator==(const Shown&) const = default;
};

inline Shown Info(std::string text) {
  return {PromptIcon::Information, std::move(text)};
}
inline Shown Error(std::string text) {
  return {PromptIcon::Error, std::move(text)};
}
inline Shown Question(std::string text) {
  return {PromptIcon::Question, std::move(text)};
}

// Every box shown so far; all of them carry the caption "Korvan".
inline std::vector<Shown> Prompts() {
  std::vector<Shown> shown;
  for (const ShownPrompt& prompt : QtPrompter::ShownPrompts()) {
    if (prompt.caption != QStringLiteral("Korvan")) QWARN("a box without the caption Korvan");
    shown.push_back({prompt.question ? PromptIcon::Question : prompt.icon, ToGbk(prompt.text)});
  }
  return shown;
}

// The answers of the next boxes, in order (a message box takes one too).
inline void Answer(std::initializer_list<bool> answers) {
  for (const bool yes : answers) QtPrompter::SetNextAnswer(yes);
}

inline std::string ReadFile(const std::string& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class AdminPeer {
 public:
  AdminPeer() : places_(std::make_shared<std::map<std::string, std::string>>()) {
    SetOwnPublicAddress("");
    peer::PeerOptions options;
    options.address = kServer;
    peer_ = std::make_unique<peer::PeerServer>(options);
    std::string error;
    started_ =
        peer_->Start(&error) && peer_->AddUser(kUser, kPassword) && WriteDefaultConfiguration();
    // Small bounds: a silent or refusing server costs milliseconds.
    services_.limits.connect_pause_ms = 20;
    services_.limits.retry_pause_ms = 20;
    services_.limits.reply_idle_ms = 150;
    services_.limits.total_ms = 20000;
    services_.locate = [places = places_](const std::string& ip) {
      const auto found = places->find(ip);
      return found == places->end() ? std::string() : found->second;
    };
    services_.hosts_path = folder_.file("hosts");
  }
  ~AdminPeer() {
    peer_->Stop();
    SetOwnPublicAddress("");
  }

  bool started() const { return started_ && folder_.isValid(); }

  // The peer's user bound as the binding window binds it, saved with its key.
  bool BindPeer() {
    struct NoQuestions : Prompter {
      void ShowMessage(std::string_view, PromptIcon, std::string_view) override {}
      bool AskYesNo(std::string_view, std::string_view) override { return false; }
    } quiet;
    BindingForm form;
    form.address = kServer;
    form.port = std::to_string(peer_->port());
    form.user = kUser;
    form.password = kPassword;
    const bool bound = BindServer(form, "", quiet, services_) == BindOutcome::kSaved;
    return bound && !MemoryField("connkey").empty();
  }

  peer::PeerServer& peer() { return *peer_; }
  const AdminServices& services() const { return services_; }
  std::map<std::string, std::string>& places() { return *places_; }

  bool PeerHolds(const std::string& ip) const {
    for (const peer::AuthorisedIp& entry : peer_->Snapshot().ips) {
      if (entry.ip == ip) return true;
    }
    return false;
  }

  // A field of the peer's record as the configuration file holds it.
  static std::string StoredField(std::string_view field) {
    const std::string memory = GetConfigurationText();
    LoadConfiguration();
    std::string stored = MemoryField(field);
    SetConfigurationText(memory);
    return stored;
  }
  static std::string MemoryField(std::string_view field) {
    const std::string name(field);
    return GetTagValue(FindServerRecord(kServer), "<" + name + ">", "</" + name + ">");
  }
  static std::string OperationLog() {
    return ReadFile(GetLogDir() + "sys" + GetDateText() + ".log");
  }

 private:
  ScopedAppDir folder_;
  std::unique_ptr<peer::PeerServer> peer_;
  AdminServices services_;
  std::shared_ptr<std::map<std::string, std::string>> places_;
  bool started_ = false;
};

// With KRV_SCREENSHOT_DIR set (a run under a real X server), the window is shown and
// saved there as name.png, to be looked at; otherwise nothing happens.
inline void SaveScreenshot(QWidget& window, const char* name) {
  const QString folder = QString::fromLocal8Bit(qgetenv("KRV_SCREENSHOT_DIR"));
  if (folder.isEmpty()) return;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) QWARN("the window was never exposed");
  QTest::qWait(100);
  window.grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name) +
                     QStringLiteral(".png"));
}

// Runs the event loop until done() holds; false after a generous bound (a hang, not a
// slow machine).
template <typename Done>
bool WaitUntil(Done done) {
  for (int round = 0; round < 3000 && !done(); ++round) QTest::qWait(10);
  return done();
}

}  // namespace krv::gui::test
