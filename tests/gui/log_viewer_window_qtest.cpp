// The log viewer window on the offscreen platform, against the reference peer on
// loopback and, where a server must hold still, a fetch function in its place.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <future>

#include "channel/exchange_limits.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "gui/common/gbk_text.h"
#include "gui/common/link_label.h"
#include "gui/common/qt_prompter.h"
#include "gui/viewers/log_viewer_window.h"
#include "gui/viewers/sort_color_list.h"
#include "krvsafe-peer/peer_server.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"
#include "support/gui_test_support.h"
#include "viewers/log_fetch.h"

namespace krv::gui {
namespace {

constexpr char kPeerAddress[] = "127.0.0.1";
// Also the time cleanupTestCase gives the thread pool to drain.
constexpr int kCommandWaitMs = 30000;  // a bound for the loops, not a speed limit

// Expected texts are written as byte literals and go through the same FromGbk conversion the
// window's text passes through.
QString Q(std::string_view gbk) {
  return FromGbk(gbk);
}

// The clock comes from i seconds, with hours wrapping at 24; for example i=61 gives 00:01:01,
// followed by the fixed "svc root" fields and the content.
std::string DayLine(const std::string& day, int i, const std::string& content) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
  return day + " " + time + " svc root " + content;
}

std::string DayLog(const std::string& day, int lines, const std::string& word) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += DayLine(day, i, (i % 3 == 0 ? word : std::string("other")) + std::to_string(i)) + "\n";
  }
  return text;
}

}  // namespace

class LogViewerWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // One peer server serves the whole suite: a user with a connection key, a configuration record
  // that points at it with the same key, and two days of 61 and 5 lines.
  void initTestCase() {
    QVERIFY(app_dir_.isValid());
    peer::PeerOptions options;
    options.address = kPeerAddress;
    server_ = std::make_unique<peer::PeerServer>(options);
    std::string error;
    QVERIFY2(server_->Start(&error), error.c_str());
    QVERIFY(server_->AddUser("admin", "Pa55"));
    // The key a binding would have handed out, set directly: the binding itself is not
    // what this suite looks at.
    server_->UpdateState([](peer::PeerState& state) {
      // Every user gets the key that the configuration record below also carries.
      for (peer::PeerUser& user : state.users) user.connection_key = "viewerkey2024";
    });
    SetConfigurationText("<serverlist>|||" +
                         MakeNewServerRecord(kPeerAddress, server_->port(), "admin", "Pa55") +
                         "<connkey>viewerkey2024</connkey></serverlist>");
    QVERIFY(server_->SetDayLog("2024-05-01", DayLog("2024-05-01", 61, "abc")));
    QVERIFY(server_->SetDayLog("2024-05-02", DayLog("2024-05-02", 5, "xyz")));
  }

  // The pool is drained before stopping so no background fetch is still talking to the server.
  void cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone(kCommandWaitMs);
    server_->Stop();
  }

  // Each test starts with an empty log folder, so days cached by earlier tests do not count as
  // cached here.
  void init() {
    std::filesystem::remove_all(GetLogDir());
    CreateFolder(GetLogDir());
  }

  void cleanup() { test::ResetDialogHooks(); }

  // The peer's days are listed and downloaded; every row is white once cached. A day
  // cached before and no longer on the server stays listed.
  void listsAndCachesTheServersDays() {
    // This day exists only as a local cache file; it must appear first in the list and stay there
    // after the server's days are listed.
    WriteTextFile(GetLogDir() + "tsm2024-04-30(127.0.0.1).log", DayLine("2024-04-30", 1, "old"),
                  true, false);
    LogViewerWindow window(kPeerAddress);
    WaitIdle(window);
    const QStringList days = Days(window);
    // All tests share the server state, so only the first three days are pinned.
    QVERIFY(days.size() >= 3);
    QCOMPARE(days.mid(0, 3), (QStringList{Q("2024-04-30"), Q("2024-05-01"), Q("2024-05-02")}));
    for (int row = 0; row < days.size(); ++row) {
      QCOMPARE(Background(window, row), QColor(Qt::white));
    }
    QVERIFY(FileExists(GetLogDir() + "tsm2024-05-01(127.0.0.1).log"));
    // The count label is built from the number of listed rows, the local day included.
    QCOMPARE(window.dayCountLabel()->text(),
             Q("总日志数[") + QString::number(days.size()) + Q("]天"));
    QCOMPARE(window.windowTitle(), Q("详细日志管理器 - Korvan·Tesmo【企业版】"));
  }

  // "重新获取当天日志" of an unchanged day: the server says "same", the copy stays.
  void refetchOfAnUnchangedDayKeepsTheCopy() {
    LogViewerWindow window(kPeerAddress);
    WaitIdle(window);
    const std::string path = GetLogDir() + "tsm2024-05-02(127.0.0.1).log";
    // The modification time after the first download is the proof that the refetch did not rewrite
    // the copy.
    const auto modified = std::filesystem::last_write_time(path);
    const int row = RowOf(window, "2024-05-02");
    window.refetchDay(row);
    WaitIdle(window);
    QCOMPARE(window.statusLine()->text(), Q("页码:1/1,显示第1-5条,总 5 条."));
    QCOMPARE(std::filesystem::last_write_time(path), modified);
    QCOMPARE(window.entryCountLabel()->text(), Q("2024-05-02 的日志条数 5,符合条件数 5"));
  }

  // "获取该服务器所有日志" asks first; No fetches nothing, Yes every day again.
  void fetchAllAsksFirst() {
    LogViewerWindow window(kPeerAddress);
    WaitIdle(window);
    // Baseline request count; answering No must leave it unchanged.
    const int requests = static_cast<int>(server_->ReceivedRequests().size());
    QtPrompter::SetNextAnswer(false);
    window.fetchAllDays();
    const std::vector<ShownPrompt> prompts = QtPrompter::ShownPrompts();
    QCOMPARE(prompts.size(), std::size_t{1});
    QCOMPARE(prompts[0].caption, Q("Korvan"));
    QVERIFY(prompts[0].question);
    QCOMPARE(prompts[0].icon, PromptIcon::Question);
    QCOMPARE(prompts[0].text,
             Q("即将从服务器 127.0.0.1 获取所有日志吗？\n\n提醒：该操作可能耗时较长。"));
    QVERIFY(!window.isBusy());
    QCOMPARE(static_cast<int>(server_->ReceivedRequests().size()), requests);

    QtPrompter::SetNextAnswer(true);
    window.fetchAllDays();
    WaitIdle(window);
    // Answering Yes must send at least two more requests to the server, and every day must end up
    // cached.
    QVERIFY(static_cast<int>(server_->ReceivedRequests().size()) >= requests + 2);
    for (int row = 0; row < window.dayList()->rows().rowCount(); ++row) {
      QCOMPARE(Background(window, row), QColor(Qt::white));
    }
  }

  // A day the server lists but refuses stays grey; the local source never asks.
  void aRefusedDayStaysGrey() {
    // The fetch function stands in for the server: it answers the list request with two days and
    // refuses every day request with an error.
    LogViewerWindow window(
        kPeerAddress, nullptr,
        [](const std::string&, const std::string& day, const std::string&,
           const std::shared_ptr<krv::CancelToken>&) {
          return day == "list" ? std::string("<ok><loglist>2024-05-01|2024-05-02</loglist>")
                               : std::string("<err><data>busy</data>");
        });
    WaitIdle(window);
    QCOMPARE(Days(window), (QStringList{Q("2024-05-01"), Q("2024-05-02")}));
    // Grey marks a day with no cached copy, in contrast with the white of cached days.
    QCOMPARE(Background(window, 0), QColor(0xE6, 0xE6, 0xE6));
    QCOMPARE(window.statusLine()->text(), Q("处理完毕."));
    QCOMPARE(window.entryCountLabel()->text(), Q("请双击左侧日志日期！"));
  }

  // An operation log is written locally, and the window opened for the " - 本地 - " address shows it
  // as one day with one entry.
  void localOperationLogs() {
    WriteOperationLog("-", "root", "修改软件UI管理密码.");
    LogViewerWindow window(" - 本地 - ");
    WaitIdle(window);
    QCOMPARE(window.dayList()->rows().rowCount(), 1);
    QCOMPARE(window.entryList()->rowCount(), 1);
    // The sequence number is padded to two digits and aligned right.
    QCOMPARE(window.entryList()->item(0, 0)->text(), Q("01"));
    QCOMPARE(window.entryList()->item(0, 5)->text(), Q("修改软件UI管理密码."));
    QCOMPARE(window.entryList()->item(0, 0)->textAlignment(),
             static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
  }

  // 61 lines hold the keyword: three pages, the last one with one row numbered 61.
  void searchAndPaging() {
    // With 30 entries per page, 61 entries split into 1-30, 31-60 and 61.
    LogViewerWindow window(kPeerAddress);
    WaitIdle(window);
    window.showDayOf(RowOf(window, "2024-05-01"));
    WaitIdle(window);
    QCOMPARE(window.statusLine()->text(), Q("页码:1/3,显示第1-30条,总 61 条."));
    // The upper-case keyword still finds the lower-case lines, giving the 21 matches worked out in
    // DayLog.
    window.keywordBox()->setText(QStringLiteral("ABC"));
    WaitIdle(window);
    QCOMPARE(window.entryCountLabel()->text(), Q("2024-05-01 的日志条数 61,符合条件数 21"));
    // Clearing the keyword restores all 61 entries before paging is tested.
    window.keywordBox()->clear();
    WaitIdle(window);
    QTest::mouseClick(window.pageLink(PageLink::Last), Qt::LeftButton);
    WaitIdle(window);
    QCOMPARE(window.entryList()->rowCount(), 1);
    QCOMPARE(window.entryList()->item(0, 0)->text(), Q("61"));
    QCOMPARE(window.statusLine()->text(), Q("页码:3/3,显示第61-61条,总 61 条."));
    // From page 3, Previous goes to page 2, whose first row is 31.
    QTest::mouseClick(window.pageLink(PageLink::Previous), Qt::LeftButton);
    WaitIdle(window);
    QCOMPARE(window.entryList()->item(0, 0)->text(), Q("31"));
  }

  // The details box shows the server's text as plain, selectable text: markup in a log
  // line reaches the screen as written.
  void detailsArePlainSelectableText() {
    // The content holds an entity; shown as plain text it appears exactly as written instead of as
    // a single ampersand.
    QVERIFY(server_->SetDayLog("2024-05-03", DayLine("2024-05-03", 1, "a&amp;b") + "\n"));
    LogViewerWindow window(kPeerAddress);
    WaitIdle(window);
    window.showDayOf(RowOf(window, "2024-05-03"));
    WaitIdle(window);
    QCOMPARE(window.entryList()->rowCount(), 1);
    // The signal is emitted directly, so no view geometry is needed; the details box is then found
    // as a child of the window.
    Q_EMIT window.entryList()->cellDoubleClicked(0, 0);
    auto* box = window.findChild<QMessageBox*>();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), Q("详细日志（摁下Ctrl+C可复制文字内容）"));
    QCOMPARE(box->icon(), QMessageBox::Information);
    // The box lists number, date, time, the source with a prefix, the operator and the content,
    // separated by blank lines.
    QCOMPARE(box->text(), Q("序号:01\n\n日期:2024-05-03\n\n时间:00:00:01\n\n来源:服务端svc\n\n"
                            "操作:root\n\n详细:a&amp;b"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    box->close();
  }

  // The bar's cancel button stops a download in the same way and the window goes on:
  // the day stays grey, the status line says so.
  void theCancelButtonStopsADownload() {
    // The day request blocks on a shared future until the test releases it, which holds the
    // download open while Cancel is clicked; the future is copied into the lambda because the
    // fetch runs on a pool thread.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> asked{false};
    LogViewerWindow window(
        kPeerAddress, nullptr,
        [released, &asked](const std::string&, const std::string& day, const std::string&,
                           const std::shared_ptr<krv::CancelToken>&) {
          if (day == "list") return std::string("<ok><loglist>2024-05-01</loglist>");
          asked = true;
          released.wait();
          return "<ok><type>new</type><data>" + DayLog(day, 1000, "abc") + "</data>";
        });
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(asked.load(), kCommandWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window.cancelButton()->isVisible(), kCommandWaitMs);
    // A maximum of 0 puts the progress bar into its busy indicator mode.
    QCOMPARE(window.downloadBar()->maximum(), 0);  // waiting for the server's answer
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    // The answer is released only after the cancel, so it arrives late and must be thrown away.
    release.set_value();
    WaitIdle(window);
    QVERIFY(!window.cancelButton()->isVisible());
    QCOMPARE(window.statusLine()->text(), Q("已取消下载日志[2024-05-01]。"));
    QCOMPARE(Background(window, 0), QColor(0xE6, 0xE6, 0xE6));
    // The log folder must contain no file at all.
    QCOMPARE(LogFolderNames(), QStringList());
  }

  // Closing the window while a day downloads cancels it: no cache file appears, not
  // even when the server's answer arrives after the window has gone.
  void closingDuringADownloadLeavesNoCacheFile() {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> asked{false};
    // Created on the heap because close is expected to delete it; a stack object would then be
    // deleted twice.
    auto* window = new LogViewerWindow(
        kPeerAddress, nullptr,
        [released, &asked](const std::string&, const std::string& day, const std::string&,
                           const std::shared_ptr<krv::CancelToken>&) {
          if (day == "list") return std::string("<ok><loglist>2024-05-01</loglist>");
          asked = true;
          released.wait();
          return "<ok><type>new</type><data>" + DayLog(day, 1000, "abc") + "</data>";
        });
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(asked.load(), kCommandWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->cancelButton()->isVisible(), kCommandWaitMs);
    window->close();  // deletes itself
    // The answer is released only after the window is gone.
    release.set_value();
    // True means the pool task ended within the bound; processing events afterwards delivers any
    // queued result, which still must not create a file.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kCommandWaitMs));
    QCoreApplication::processEvents();
    QVERIFY(!FileExists(GetLogDir() + "tsm2024-05-01(127.0.0.1).log"));
    QCOMPARE(LogFolderNames(), QStringList());
  }

  // Closing the window while a silent server holds the day's request gives the
  // exchange up at once: it ends cancelled, not by its time bound, and leaves no file.
  void closingDuringADownloadFromASilentServerEndsTheExchange() {
    // In silent mode the server accepts the connection but never replies, so the exchange can end
    // early only through cancellation.
    peer::FaultOptions silent;
    silent.mode = peer::FaultMode::Silent;
    server_->SetFault(silent);
    const int connections = server_->ConnectionCount();
    auto replies = std::make_shared<std::vector<std::string>>();
    auto* window = new LogViewerWindow(
        kPeerAddress, nullptr,
        [replies, fetch = MakeServerFetchLog()](const std::string& address, const std::string& day,
                                                const std::string& old_size,
                                                const std::shared_ptr<krv::CancelToken>& cancel) {
          if (day == "list") return std::string("<ok><loglist>2024-05-01</loglist>");
          std::string reply = fetch(address, day, old_size, cancel);
          replies->push_back(reply);
          return reply;
        });
    window->show();
    // A new connection shows that the day request has reached the silent server.
    QTRY_VERIFY_WITH_TIMEOUT(server_->ConnectionCount() > connections, kCommandWaitMs);
    window->close();  // deletes itself
    const bool ended = QThreadPool::globalInstance()->waitForDone(kCommandWaitMs);
    // The fault is cleared before the assertions, so a failure here still leaves the shared server
    // answering for later tests.
    server_->SetFault({});
    QVERIFY(ended);
    // Exactly one reply, the cancelled marker: the exchange ended by cancellation, not by its time
    // bound.
    QCOMPARE(*replies, std::vector<std::string>{std::string(kCancelledReply)});
    QCoreApplication::processEvents();
    QCOMPARE(LogFolderNames(), QStringList());
  }

 private:
  // After the window stops being busy, events are processed once more so results queued at that
  // moment are applied before the checks.
  static void WaitIdle(ViewerWindow& window) {
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy(), kCommandWaitMs);
    QCoreApplication::processEvents();
  }
  // Column 1 of the day list holds the date text.
  static QStringList Days(const ViewerWindow& window) {
    QStringList days;
    const ColorListModel& rows = window.dayList()->rows();
    for (int row = 0; row < rows.rowCount(); ++row) days.append(rows.cellText(row, 1));
    return days;
  }
  // Gives -1 when the day is not listed.
  static int RowOf(const ViewerWindow& window, const char* day) {
    return static_cast<int>(Days(window).indexOf(Q(day)));
  }
  // Reads the date cell's background; the tests expect white for cached days and grey for the
  // rest.
  static QColor Background(const ViewerWindow& window, int row) {
    const ColorListModel& rows = window.dayList()->rows();
    return rows.data(rows.index(row, 1), Qt::BackgroundRole).value<QColor>();
  }
  // Only names directly inside the log folder are listed, so an empty list means nothing was
  // written there.
  static QStringList LogFolderNames() {
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(GetLogDir())) {
      names.append(QString::fromStdString(entry.path().filename().string()));
    }
    return names;
  }

  // One temporary application folder for the whole suite; initTestCase checks that it is valid.
  test::ScopedAppDir app_dir_;
  std::unique_ptr<peer::PeerServer> server_;
};

}  // namespace krv::gui

QTEST_MAIN(krv::gui::LogViewerWindowTest)
#include "log_viewer_window_qtest.moc"
