#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cli_fixture.h"
#include "foundation/files.h"
#include "foundation/text.h"
#include "krvsafe-peer/peer_state.h"
#include "krvsafe/text_table.h"

namespace krv::test {
namespace {

class ScanTest : public BoundCliTest {
 protected:
  static std::string MessageLog(const std::string& server) {
    return ReadRawFile(GetLogDir() + "msg2024-05-03(" + server + ").log");
  }

  // The lines of the output that list notifications: marked "* " or indented "  ".
  std::vector<std::string> NoticeLines() const {
    std::vector<std::string> lines;
    std::istringstream text(out());
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with("* ") || line.starts_with("  ")) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(ScanTest, NotificationsOfFiveAndSixFieldsAreComposedPrintedAndLogged) {
  server_->QueueNotice("2024-05-03 09:00:00 svc ops [restart]");
  server_->QueueNotice("2024-05-03 09:01:00 ui ops 服务端UI修改密码 admin");
  ASSERT_EQ(Run({"scan", "--once"}), 0) << err();
  const std::vector<std::string> expected = {Utf8("* [127.0.0.1]:opsrestart"),
                                             Utf8("* [admin]:ops通过服务端UI修改密码")};
  EXPECT_EQ(NoticeLines(), expected) << out();
  EXPECT_NE(out().find(Utf8("正常")), std::string::npos) << out();
  const std::string log = MessageLog(kServer);
  EXPECT_NE(log.find("2024-05-03 09:00:00 127.0.0.1 ops [restart]"), std::string::npos) << log;
  EXPECT_NE(log.find("2024-05-03 09:01:00 127.0.0.1 ops 服务端UI修改密码"), std::string::npos);
  // Pulled once: the next cycle has nothing new.
  ASSERT_EQ(Run({"scan", "--once"}), 0) << err();
  EXPECT_TRUE(NoticeLines().empty()) << out();
}

TEST_F(ScanTest, OnlyTheFirstFourAreMarkedForThePopUpAndAllAreLogged) {
  for (int i = 1; i <= 6; ++i) {
    server_->QueueNotice("2024-05-03 09:00:0" + std::to_string(i) + " svc ops event" +
                         std::to_string(i));
  }
  // Also when the pop-up showed them while a silent server was still being asked: the
  // terminal gets them once, after the rows.
  peer::PeerServer* silent = StartPeer("127.0.0.2");
  ASSERT_EQ(Bind("127.0.0.2", silent->port()), 0) << err();
  silent->SetFault({peer::FaultMode::Silent});
  host_.services.limits.reply_idle_ms = 300;  // the silent server is asked for seconds
  ASSERT_EQ(Run({"scan", "--once"}), 1) << err();
  const std::vector<std::string> lines = NoticeLines();
  ASSERT_EQ(lines.size(), 6u) << out();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i],
              (i < 4 ? "* " : "  ") + Utf8("[127.0.0.1]:opsevent") + std::to_string(i + 1));
  }
  TextList logged;
  SplitText(MessageLog(kServer), "\n", logged, true, 4);
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& line) { return !line.starts_with("#"); }),
            6);
}

TEST_F(ScanTest, ANotificationNamingThisClientsAddressIsMarked) {
  server_->QueueNotice("2024-05-03 09:00:00 ip web1 添加授权IP:127.0.0.1");
  server_->QueueNotice("2024-05-03 09:00:01 ip web1 添加授权IP:10.0.0.9");
  ASSERT_EQ(Run({"scan", "--once"}), 0) << err();
  const std::vector<std::string> expected = {Utf8("* [127.0.0.1]:web1添加授权IP:127.0.0.1[本机]"),
                                             Utf8("* [127.0.0.1]:web1添加授权IP:10.0.0.9")};
  EXPECT_EQ(NoticeLines(), expected) << out();
}

TEST_F(ScanTest, RefusingAndUnreachableServersFailTheCycleWithTheirTexts) {
  peer::PeerServer* refusing = StartPeer("127.0.0.2");
  ASSERT_EQ(Bind("127.0.0.2", refusing->port()), 0) << err();
  ASSERT_TRUE(refusing->AddUser(kUser, "changed"));
  ASSERT_EQ(Bind("127.0.0.3", DeadPort(), {"--save-on-error"}), 0) << err();

  ASSERT_EQ(Run({"scan", "--once"}), 1);
  EXPECT_NE(err().find(Utf8("与服务器[127.0.0.2]通信出错：授权失败")), std::string::npos) << err();
  EXPECT_NE(err().find(Utf8("与服务器[127.0.0.3]通信出错：")), std::string::npos);
  // The terminal also gets the system's words for the number.
  EXPECT_NE(err().find(Utf8("发送消息失败（10061: Connection refused）")), std::string::npos)
      << err();
  // One state line per server, in the list's order.
  std::istringstream text(out());
  std::vector<std::string> states;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("1 ") || line.starts_with("2 ") || line.starts_with("3 ")) {
      states.push_back(line);
    }
  }
  ASSERT_EQ(states.size(), 3u) << out();
  EXPECT_NE(states[0].find(Utf8("正常")), std::string::npos);
  EXPECT_NE(states[1].find(Utf8("授权失败")), std::string::npos);
  EXPECT_NE(states[2].find(Utf8("连接失败")), std::string::npos);
  EXPECT_NE(SystemLog().find("与服务器[127.0.0.3]通信出错："), std::string::npos);
}

TEST_F(ScanTest, ColumnsLineUpByDisplayWidth) {
  server_->UpdateState([](peer::PeerState& state) { state.server_note = "主站"; });
  ASSERT_EQ(Bind("127.0.0.4", DeadPort(), {"--save-on-error"}), 0) << err();
  ASSERT_EQ(Run({"scan", "--once"}), 1);
  std::istringstream text(out());
  std::vector<std::string> table;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("ID") || line.starts_with("1 ") || line.starts_with("2 ")) {
      table.push_back(line);
    }
  }
  ASSERT_EQ(table.size(), 3u) << out();
  // The state column begins at the same terminal cell in every line.
  const auto state_cell = [](const std::string& line, const std::string& word) {
    return cli::MeasureDisplayWidth(line.substr(0, line.find(word)));
  };
  const int header = state_cell(table[0], Utf8("状态"));
  EXPECT_EQ(state_cell(table[1], Utf8("正常")), header) << out();
  EXPECT_EQ(state_cell(table[2], Utf8("连接失败")), header) << out();
}

TEST_F(ScanTest, WithoutOnceTheMonitorRepeatsUntilAskedToStop) {
  const std::size_t before = server_->ReceivedRequests().size();
  host_.wait_for_stop = [&] {
    // A standing clock lets the worker's waits pass at once: wait for three cycles.
    while (server_->ReceivedRequests().size() < before + 4) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  ASSERT_EQ(Run({"scan"}), 0) << err();
  EXPECT_NE(out().find(Utf8("60秒后再次扫描...")), std::string::npos) << out();
}

TEST_F(ScanTest, SigtermEndsTheMonitorThroughTheWorkersStopFlag) {
  const std::size_t before = server_->ReceivedRequests().size();
  const pthread_t monitor = pthread_self();
  std::thread sender([&] {
    while (server_->ReceivedRequests().size() < before + 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The handlers are in place before the worker starts asking. The signal goes to the
    // waiting thread: one the kernel hands to this thread could die with it, unhandled,
    // under the thread sanitizer, which defers handlers to a later point of the thread.
    pthread_kill(monitor, SIGTERM);
  });
  const int code = Run({"scan"});
  sender.join();
  EXPECT_EQ(code, 0) << err();
  EXPECT_NE(out().find(Utf8("正常")), std::string::npos) << out();
}

TEST_F(ScanTest, SignalEndsTheScanAtOnceWhileAServerIsSilent) {
  host_.services.limits.reply_idle_ms = 600000;  // only the signal ends the exchange
  host_.services.limits.total_ms = 600000;
  server_->SetFault({peer::FaultMode::Silent});
  for (const char* command : {"--once", ""}) {
    SCOPED_TRACE(command);
    const int connections = server_->ConnectionCount();
    const pthread_t scanner = pthread_self();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread sender([&] {
      for (int look = 0; look < 4000 && server_->ConnectionCount() == connections; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      pthread_kill(scanner, SIGINT);
      // A watchdog, not a speed target: a scan that waited for the silent server would
      // hold on for ten minutes; stopping the peer frees it.
      std::unique_lock lock(mutex);
      if (!finished.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
        ADD_FAILURE() << "the scan waited for the silent server";
        server_->Stop();
      }
    });
    std::vector<std::string> args = {"scan"};
    if (*command != '\0') args.push_back(command);
    const int code = Run(args);
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_all();
    sender.join();
    EXPECT_EQ(code, *command != '\0' ? 1 : 0) << err();
  }
}

TEST_F(ScanTest, AnEmptyListSaysSo) {
  ASSERT_EQ(Run({"unbind", kServer, "--yes"}), 0) << err();
  ASSERT_EQ(Run({"scan", "--once"}), 0) << err();
  // A state, not data: standard output stays empty.
  EXPECT_EQ(out(), "");
  EXPECT_NE(err().find(Utf8("未添加绑定服务器\n")), std::string::npos) << err();
}

}  // namespace
}  // namespace krv::test
