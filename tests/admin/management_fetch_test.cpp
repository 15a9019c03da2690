// Fetching a server's data for the management window, and the state the window thread
// and the worker share.
#include "admin/management_fetch.h"

#include <gtest/gtest.h>

#include <thread>

#include "admin/admin_fixture.h"
#include "admin/management_model.h"

namespace krv {
namespace {

using test::kServer;
using test::Prompt;

// No extra setup: it reuses the peer fixture's server, prompter, services and places_ as they are.
class ManagementFetchTest : public test::AdminPeerTest {};

// The one address expires at 12:00 and shows 120 minutes remaining, so the fixture's clock stands
// at 10:00 that day.
TEST_F(ManagementFetchTest, FetchReadsTheSettingsAndTheClientAddress) {
  AddBoundRecord();
  server_->UpdateState([](peer::PeerState& state) {
    state.ips.push_back({"127.0.0.1", MakeMinuteStamp(2024, 5, 3, 12, 0)});
    state.sites.push_back({"主站", "网站", "/var/www"});
    state.server_note = "机房";
  });
  // places_ supplies the location looked up for kServer. Because the address equals the returned
  // client_address, the row also gets the own-machine marker.
  places_[kServer] = "本机网络";
  // FetchServerData does not touch a model. Its reply and client address are handed to ShowReply
  // separately, as the window thread would do.
  const FetchResult result = FetchServerData(kServer, services_.limits);
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(result.status, "服务器[127.0.0.1]连接成功。");
  EXPECT_EQ(result.client_address, kServer);

  ManagementModel model(kServer);
  model.ShowReply(result.reply, result.client_address, services_);
  ASSERT_EQ(model.view().ips.size(), 1u);
  EXPECT_EQ(model.view().ips[0].address, "127.0.0.1（本机网络）[本机]");
  EXPECT_EQ(model.view().ips[0].validity, "剩余：120分钟");
  EXPECT_EQ(model.view().server_label, "127.0.0.1（机房）");
  ASSERT_EQ(model.view().sites.size(), 1u);
  EXPECT_EQ(model.view().sites[0].path, "/var/www");
}

// Three failures. A refusal by the server appends its reason and leaves the reply empty. An
// address with no stored record makes no exchange and ends with a bare full stop. A stopped server
// appends whatever the connection error was.
TEST_F(ManagementFetchTest, FailedFetchNamesTheReason) {
  AddBoundRecord();
  ASSERT_TRUE(SetServerField(kServer, "pass", "wrong"));
  FetchResult result = FetchServerData(kServer, services_.limits);
  EXPECT_FALSE(result.connected);
  EXPECT_EQ(result.status, "服务器[127.0.0.1]连接失败：授权失败：用户名或密码错误");
  EXPECT_TRUE(result.reply.empty());

  // No record: no exchange and no reason.
  result = FetchServerData("10.1.1.1", services_.limits);
  EXPECT_EQ(result.status, "服务器[10.1.1.1]连接失败。");

  // The right password is restored, so the last failure comes from the stopped server alone.
  ASSERT_TRUE(SetServerField(kServer, "pass", test::kPassword));
  StopServer();
  result = FetchServerData(kServer, services_.limits);
  EXPECT_FALSE(result.connected);
  EXPECT_TRUE(result.status.starts_with("服务器[127.0.0.1]连接失败：")) << result.status;
}

TEST_F(ManagementFetchTest, OpeningWithoutATargetIsRefused) {
  EXPECT_FALSE(CheckManagementTarget("", prompter_));
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{test::Error("参数错误！")});
  EXPECT_TRUE(CheckManagementTarget(kServer, prompter_));
  EXPECT_EQ(MakeConnectingStatus(kServer), "正在连接服务器[127.0.0.1]...");
}

// ReadCdnBinding follows the stored cdn field: false for the record as added, true once the field
// is "1", and false for an address with no record.
TEST_F(ManagementFetchTest, CdnBoxFollowsTheRecord) {
  AddBoundRecord();
  EXPECT_FALSE(ReadCdnBinding(kServer));
  ASSERT_TRUE(SetServerField(kServer, "cdn", "1"));
  EXPECT_TRUE(ReadCdnBinding(kServer));
  EXPECT_FALSE(ReadCdnBinding("10.1.1.1"));
}

// The session allows one fetch at a time. Once a fetch is scheduled, TryScheduleFetch refuses.
// While RunFetch runs on another thread CanClose is false. Afterwards the session can close, is
// idle and accepts a new schedule.
TEST_F(ManagementFetchTest, SessionKeepsOneFetchAtATimeAndClosesOnlyBetweenFetches) {
  AddBoundRecord();
  // reply_idle_ms is raised to 3000 so the 400 ms delay injected below is not taken for a stalled
  // reply.
  ExchangeLimits patient = services_.limits;
  patient.reply_idle_ms = 3000;
  ManagementSession session(kServer, patient);
  EXPECT_TRUE(session.CanClose());
  session.ScheduleFetch();
  EXPECT_FALSE(session.TryScheduleFetch()) << "refresh while a fetch is scheduled";

  // The Delay fault holds the reply for 400 ms, giving the polling loop time to see the fetch
  // running.
  peer::FaultOptions fault;
  fault.mode = peer::FaultMode::Delay;
  fault.delay_ms = 400;
  server_->SetFault(fault);
  FetchResult result;
  std::thread worker([&] { result = session.RunFetch(); });
  bool seen_running = false;
  // Polls every 1 ms, at most 2000 times (about 2 s), and stops as soon as CanClose turns false.
  for (int i = 0; i < 2000 && !seen_running; ++i) {
    seen_running = !session.CanClose();
    if (!seen_running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(seen_running);
  EXPECT_TRUE(session.CanClose());
  EXPECT_FALSE(session.busy());
  EXPECT_TRUE(session.connected());
  // TakeReply hands over the same reply the worker's RunFetch returned.
  EXPECT_EQ(session.TakeReply(), result.reply);
  EXPECT_EQ(session.client_address(), kServer);
  EXPECT_TRUE(session.TryScheduleFetch());

  // A failed fetch keeps the last reply for the lists but forgets the client address.
  server_->SetFault({});
  StopServer();
  result = session.RunFetch();
  EXPECT_FALSE(result.connected);
  EXPECT_FALSE(session.connected());
  EXPECT_FALSE(session.busy());
  // The earlier successful reply is still held for the lists, while client_address is emptied.
  EXPECT_TRUE(session.TakeReply().starts_with("<ok>"));
  EXPECT_EQ(session.client_address(), "");
}

}  // namespace
}  // namespace krv
