// The binding, add-IP and management windows against the reference peer, and the
// sortable list they show.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "admin/changed_flag.h"
#include "admin/management_actions.h"
#include "admin_peer_fixture.h"
#include "gui/admin/dialog_add_server.h"
#include "gui/admin/dialog_addip.h"
#include "gui/admin/dialog_iplist.h"
#include "gui/admin/sort_list_ctrl.h"
#include "gui/common/dialog_fonts.h"
#include "gui/monitor/main_window.h"
#include "krvsafe-peer/peer_state.h"
#include "system/ini_reader.h"

namespace krv::gui {
namespace {

using test::AdminPeer;
using test::Answer;
using test::Error;
using test::Info;
using test::kPassword;
using test::kServer;
using test::Prompts;
using test::Question;
using test::Shown;
using test::WaitUntil;

// The rules' (GBK) text of a widget.
std::string Text(const QLineEdit* edit) {
  return ToGbk(edit->text());
}
std::string Text(const QLabel* label) {
  return ToGbk(label->text());
}

// The model rows in the order the list shows them.
std::vector<int> ShownOrder(const CSortListCtrl& list) {
  // RowAtPosition maps a shown position to its model row, so the vector lists model rows from top
  // to bottom.
  std::vector<int> order;
  for (int at = 0; at < list.rows().RowCount(); ++at) order.push_back(list.RowAtPosition(at));
  return order;
}

}  // namespace

// Each test builds its own AdminPeer and QtPrompter; Answer supplies the answers the next boxes
// receive, and Prompts returns the boxes shown, so a whole sequence of prompts is compared at
// once.
class AdminDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallFontSubstitution(); }
  // The dialog hooks and the server-list-changed flag are shared by all tests, so each test starts
  // with both reset; managementSwitchesProtection relies on the flag starting false.
  void init() {
    test::ResetDialogHooks();
    SetServerListChanged(false);
  }
  void cleanup() { test::ResetDialogHooks(); }

  void sortListSortsByEachKindOfColumn_data() {
    QTest::addColumn<int>("column");
    // Column 0 is numeric: the empty cell comes first, then 2, 9, 10, giving rows 2, 3, 1, 0,
    // where text order would put "10" before "2".
    QTest::addColumn<std::vector<int>>("ascending");
    // Rows: {"10", "b", "2.5"}, {"9", "A", "x"}, {"", "c", "2"}, {"2", "B", "-1"}.
    QTest::newRow("numbers, empty cells count as none") << 0 << std::vector<int>{2, 3, 1, 0};
    // Case is ignored: A, then b and B in model order (0 before 3), then c.
    QTest::newRow("texts without regard to case") << 1 << std::vector<int>{1, 0, 3, 2};
    // The "x" makes column 2 textual, so "-1" < "2" < "2.5" < "x" as text, giving rows 3, 2, 0, 1.
    QTest::newRow("a column with one text is textual") << 2 << std::vector<int>{3, 2, 0, 1};
  }
  void sortListSortsByEachKindOfColumn() {
    QFETCH(int, column);
    QFETCH(std::vector<int>, ascending);
    CSortListCtrl list;
    // Width 0 hides the third column, which still sorts.
    list.SetColumns({{"ID", 50}, {"name", 100}, {"other", 0}});
    // Watches the model through every change below and fails the test on any inconsistent signal
    // or index.
    QAbstractItemModelTester tester(list.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.SetRows({{"10", "b", "2.5"}, {"9", "A", "x"}, {"", "c", "2"}, {"2", "B", "-1"}});
    QVERIFY(list.isColumnHidden(2));

    // A header click sorts column 0 ascending, and SortByColumn flips the column in force, so
    // column 0 needs two calls to be ascending again; other columns sort ascending on the first
    // call.
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list.horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    list.SortByColumn(column);
    if (column == 0) list.SortByColumn(column);  // the click above sorted it ascending
    QCOMPARE(ShownOrder(list), ascending);
    if (column == 0) test::SaveScreenshot(list, "sorted_ascending");
    QCOMPARE(list.horizontalHeader()->sortIndicatorSection(), column);
    QVERIFY(list.horizontalHeader()->isSortIndicatorShown());
    // The order Qt draws with an arrow pointing up.
    QCOMPARE(list.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A second call on the same column flips it to descending.
    list.SortByColumn(column);
    std::vector<int> descending;
    // Equal keys keep their order in both directions.
    if (column == 1) {
      descending = {2, 0, 3, 1};
    } else {
      descending.assign(ascending.rbegin(), ascending.rend());
    }
    QCOMPARE(ShownOrder(list), descending);

    // A row chosen in the sorted list is the model's row.
    list.selectRow(0);
    // Position 0 holds model row descending.front(), and SelectedRow must report that row rather
    // than the position.
    QCOMPARE(list.SelectedRow(), descending.front());
    // New rows keep the order in force.
    list.SetRows({{"1", "z", ""}, {"3", "y", ""}});
    // Replacing the rows leaves the sort column in force.
    QCOMPARE(list.sort_order().column(), column);
  }

  void bindingNewIsSavedWithTheServersIdentity() {
    AdminPeer env;
    QVERIFY(env.started());
    QtPrompter prompter;
    // An empty server means a new binding: port 822 and both notify boxes checked by default.
    CDialogAddServer dialog("", env.services(), prompter);
    QCOMPARE(Text(dialog.port_edit()), std::string("822"));
    QVERIFY(dialog.notify_ip_box()->isChecked() && dialog.notify_login_box()->isChecked());
    // The surrounding spaces are trimmed on save, so afterwards the field reads as kServer.
    dialog.address_edit()->setText(QStringLiteral(" 127.0.0.1 "));
    dialog.port_edit()->setText(QString::number(env.peer().port()));
    // Typed with a capital letter; the stored user is lower case.
    dialog.user_edit()->setText(QStringLiteral("Admin"));
    dialog.password_edit()->setText(QString::fromLatin1(kPassword));
    Answer({true});
    QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
    // Saving runs in the background: right after the click the dialog is busy, OK is off and
    // closing is refused until it finishes.
    QVERIFY(dialog.busy());
    QVERIFY(!dialog.ok_button()->isEnabled() && !dialog.CanClose());
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Prompts(), std::vector<Shown>{Info("绑定成功！")});
    QCOMPARE(Text(dialog.address_edit()), std::string(kServer));
    QCOMPARE(AdminPeer::StoredField("user"), std::string("admin"));
    // The stored connection key is the one the peer issued for admin.
    QCOMPARE(AdminPeer::StoredField("connkey"), env.peer().ConnectionKey("admin"));
  }

  void bindingModifyAsksAboutARecentBindingFromElsewhere_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  // A binding from elsewhere within 24 hours makes saving ask first; yes goes on and rebinds with
  // a new key, no leaves the dialog open.
  void bindingModifyAsksAboutARecentBindingFromElsewhere() {
    QFETCH(bool, yes);
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    // The note is trimmed when shown, giving 别名：机房.
    CIniReader(GetSettingsIniPath()).SetServerNote(kServer, " 机房 ");
    // Place text that the warning shows in brackets after the binder's address.
    env.places()[kServer] = "本机网络";
    QtPrompter prompter;
    CDialogAddServer dialog(kServer, env.services(), prompter);
    // When modifying, the address cannot be changed.
    QVERIFY(!dialog.address_edit()->isEnabled());
    QCOMPARE(Text(dialog.port_edit()), std::to_string(env.peer().port()));
    QCOMPARE(Text(dialog.alias_label()), std::string("别名：机房"));
    // With the login notice unchecked, adminauthmsg is stored as 0 once the save goes through.
    dialog.notify_login_box()->setChecked(false);
    // Kept to show that a confirmed rebind stores a different key.
    const std::string key_before = AdminPeer::StoredField("connkey");
    if (yes) test::SaveScreenshot(dialog, "binding");
    if (yes) {
      // Two answers: yes to the warning, then one for the success box.
      Answer({true, true});
    } else {
      Answer({false});
    }
    dialog.Save();
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    const Shown warning = Question(
        "当前用户名(admin)在24小时内被IP：127.0.0.1[本机网络] 绑定使用，有可能正在使用中。\n\n"
        "您确定要继续使用该用户名绑定吗？");
    if (yes) {
      QCOMPARE(Prompts(), (std::vector<Shown>{warning, Info("绑定成功！")}));
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(AdminPeer::StoredField("adminauthmsg"), std::string("0"));
      QVERIFY(AdminPeer::StoredField("connkey") != key_before);
    } else {
      QCOMPARE(Prompts(), std::vector<Shown>{warning});
      QVERIFY(dialog.ok_button()->isEnabled());
      // After no, the field held in memory still reads 1.
      QCOMPARE(AdminPeer::MemoryField("adminauthmsg"), std::string("1"));
    }
  }

  void bindingErrorAsksWhetherToSaveAnyway_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  // With the peer stopped, saving fails and asks whether to save anyway; yes stores the record
  // without the server's data, no stores nothing.
  void bindingErrorAsksWhetherToSaveAnyway() {
    QFETCH(bool, yes);
    AdminPeer env;
    QVERIFY(env.started());
    const int port = env.peer().port();
    // The port of a peer that no longer runs: address and port are valid, but nothing answers.
    env.peer().Stop();
    QtPrompter prompter;
    CDialogAddServer dialog("", env.services(), prompter);
    dialog.address_edit()->setText(QString::fromLatin1(kServer));
    dialog.port_edit()->setText(QString::number(port));
    dialog.user_edit()->setText(QStringLiteral("admin"));
    dialog.password_edit()->setText(QString::fromLatin1(kPassword));
    if (yes) {
      Answer({true, true});
    } else {
      Answer({false});
    }
    dialog.Save();
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    const std::vector<Shown> shown = Prompts();
    QVERIFY(!shown.empty());
    QCOMPARE(shown.front().icon, PromptIcon::Question);
    QVERIFY(shown.front().text.starts_with("发生错误："));
    QVERIFY(shown.front().text.ends_with("\n\n是否要继续保存？"));
    if (yes) {
      QCOMPARE(shown.back(), Info("绑定成功！"));
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(AdminPeer::StoredField("ip"), std::string(kServer));
      // No UpTime entry is written for a binding saved without the server.
      QCOMPARE(CIniReader(GetSettingsIniPath()).ReadValue("UpTime", kServer), std::string());
    } else {
      QCOMPARE(shown.size(), std::size_t{1});
      QCOMPARE(FindServerRecord(kServer), std::string());
    }
  }

  void bindingPortIsAPlainFieldWithTheRulesMessages_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << QStringLiteral("8x") << QStringLiteral("Please enter an integer.");
    QTest::newRow("range") << QStringLiteral("65535")
                           << QStringLiteral("Please enter an integer between 0 and 65534.");
    QTest::newRow("beyond an int")
        << QStringLiteral("99999999999")
        << QStringLiteral("Please enter an integer between 0 and 65534.");
  }
  // The port field takes any text and is checked only on save, where letters, 65535 and a value
  // past int range each stop the save with an error box.
  void bindingPortIsAPlainFieldWithTheRulesMessages() {
    QFETCH(QString, port);
    QFETCH(QString, message);
    AdminPeer env;
    QVERIFY(env.started());
    QtPrompter prompter;
    CDialogAddServer dialog("", env.services(), prompter);
    dialog.address_edit()->setText(QString::fromLatin1(kServer));
    dialog.port_edit()->setText(port);
    // The text stays as typed, so no validator filters the input.
    QCOMPARE(dialog.port_edit()->text(), port);
    Answer({true});
    dialog.Save();
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    // Only the error box shows; the queued yes goes unused and the dialog is not accepted.
    QCOMPARE(Prompts(), std::vector<Shown>{Error(message.toStdString())});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  // Needs no running peer: only the password field's echo mode is checked.
  void bindingPasswordIsMaskedUntilShown() {
    AdminPeer env;
    QtPrompter prompter;
    CDialogAddServer dialog("", env.services(), prompter);
    QCOMPARE(dialog.password_edit()->echoMode(), QLineEdit::Password);
    dialog.show_password_box()->click();
    QCOMPARE(dialog.password_edit()->echoMode(), QLineEdit::Normal);
    dialog.show_password_box()->click();
    QCOMPARE(dialog.password_edit()->echoMode(), QLineEdit::Password);
  }

  // Without a given address the field fills in with kServer asynchronously; a given address shows
  // at once; with the peer stopped, typed text stays and no box appears.
  void addIpFieldStartsFromTheServerOrKeepsItsText() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    QtPrompter prompter;
    {
      CDialogAddip dialog(kServer, "", env.services(), prompter);
      // Twelve hours is the default duration.
      QVERIFY(dialog.twelve_hours_button()->isChecked());
      QVERIFY(WaitUntil([&] { return dialog.prefilled(); }));
      QCOMPARE(Text(dialog.address_edit()), std::string(kServer));
      test::SaveScreenshot(dialog, "add_ip");
    }
    {
      CDialogAddip dialog(kServer, "198.51.100.9", env.services(), prompter);
      QVERIFY(dialog.prefilled());
      QCOMPARE(Text(dialog.address_edit()), std::string("198.51.100.9"));
    }
    // From here the peer does not answer, so the fill-in fails without a box.
    env.peer().Stop();
    CDialogAddip dialog(kServer, "", env.services(), prompter);
    dialog.address_edit()->setText(QStringLiteral("203.0.113.5"));
    QVERIFY(WaitUntil([&] { return dialog.prefilled(); }));
    QCOMPARE(Text(dialog.address_edit()), std::string("203.0.113.5"));
    QVERIFY(Prompts().empty());
  }

  void addIpForTwelveHoursOrForever_data() {
    QTest::addColumn<bool>("permanent");
    QTest::newRow("12 hours") << false;
    QTest::newRow("permanent") << true;
  }
  // Both durations ask first and confirm afterwards; the peer then holds the address with the
  // permanent stamp or with an earlier expiry.
  void addIpForTwelveHoursOrForever() {
    QFETCH(bool, permanent);
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    QtPrompter prompter;
    CDialogAddip dialog(kServer, "198.51.100.4", env.services(), prompter);
    (permanent ? dialog.forever_button() : dialog.twelve_hours_button())->click();
    Answer({true, true});
    QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Prompts(), (std::vector<Shown>{Question("确定添加 198.51.100.4 到认证服务器吗？"),
                                            Info("IP地址 198.51.100.4 添加成功，5秒钟后生效！")}));
    // Stays 0 if the address is missing from the peer's entries, which fails both checks below.
    int expiry = 0;
    for (const peer::AuthorisedIp& entry : env.peer().Snapshot().ips) {
      if (entry.ip == "198.51.100.4") expiry = entry.expiry;
    }
    if (permanent) {
      QCOMPARE(expiry, peer::ForeverStamp());
    } else {
      QVERIFY(expiry > 0 && expiry < peer::ForeverStamp());
    }
    // The addition is also written to the operation log.
    QVERIFY(AdminPeer::OperationLog().find("向服务器127.0.0.1添加授权IP:198.51.100.4") !=
            std::string::npos);
  }

  void managementShowsTheServerAndLocatesAddressesAsTheyArrive() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    // The peer's state is set before the dialog opens, so the first fetch shows it; until then the
    // count labels read zero.
    env.peer().UpdateState([](peer::PeerState& state) {
      state.ips = {{"198.51.100.7", peer::ForeverStamp()}, {kServer, peer::ForeverStamp()}};
      state.sites = {{"主站", "网站", "/var/www"}, {"下载", "FTP", ""}};
      state.server_note = "机房";
      state.mobiles = "13800000000|13900000000";
      state.protection = peer::kProtectionOffForever;
    });
    // Location text that the list shows in brackets after the address.
    env.places()["198.51.100.7"] = "美国";
    QtPrompter prompter;
    CDialogIplist dialog(kServer, env.services(), prompter);
    // The counts show before anything was fetched.
    QCOMPARE(Text(dialog.site_count_label()), std::string("1、正在保护的站点（0 个）"));
    QCOMPARE(Text(dialog.ip_count_label()), std::string("2、授权IP清单（0 条）"));
    QVERIFY(!dialog.add_button()->isEnabled());
    // Waits for the fetch and for the address lookups that follow it.
    QVERIFY(WaitUntil([&] { return !dialog.busy() && !dialog.locating(); }));

    QCOMPARE(Text(dialog.status_label()), std::string("服务器[127.0.0.1]连接成功。"));
    QCOMPARE(Text(dialog.server_label()), std::string("127.0.0.1（机房）"));
    QCOMPARE(Text(dialog.protection_label()), std::string("网站防护已关闭（长期）"));
    QCOMPARE(Text(dialog.site_count_label()), std::string("1、正在保护的站点（2 个）"));
    QCOMPARE(Text(dialog.ip_count_label()), std::string("2、授权IP清单（2 条）"));
    QCOMPARE(Text(dialog.mobiles_edit()), std::string("13800000000|13900000000"));
    const SortListModel& ips = dialog.ip_list()->rows();
    QCOMPARE(ips.RowCount(), 2);
    QCOMPARE(ips.Cell(0, 1), std::string("198.51.100.7（美国）"));
    // The server's own address is marked 本机 instead of being located.
    QCOMPARE(ips.Cell(1, 1), std::string("127.0.0.1[本机]"));
    QCOMPARE(ips.Cell(0, 2), std::string("永久"));
    const SortListModel& sites = dialog.site_list()->rows();
    QCOMPARE(sites.Cell(0, 2), std::string("/var/www"));
    QCOMPARE(sites.Cell(1, 3), std::string("FTP"));
    QVERIFY(dialog.add_button()->isEnabled());
    QVERIFY(dialog.ip_list()->isColumnHidden(3));
    // The note fetched from the server is written to the settings file.
    QCOMPARE(CIniReader(GetSettingsIniPath()).GetServerNote(kServer), std::string("机房"));
    test::SaveScreenshot(dialog, "management");
  }

  // ExtendIp passes the chosen row's address to the add-IP opener and must map through the sort to
  // the model row.
  void managementExtendsTheChosenRowOfTheSortedList() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    env.peer().UpdateState([](peer::PeerState& state) {
      state.ips = {{"198.51.100.7", peer::ForeverStamp()}, {"10.0.0.1", peer::ForeverStamp()}};
    });
    QtPrompter prompter;
    CDialogIplist dialog(kServer, env.services(), prompter);
    std::vector<std::string> opened;
    // Replaces opening the add-IP window and records the prefill of each call.
    dialog.SetAddIpOpener([&opened](QWidget*, const std::string& prefill) {
      opened.push_back(prefill);
      return prefill.empty();  // OK after the plain add: a fresh fetch follows
    });
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    dialog.ExtendIp();  // nothing chosen: a plain add
    QVERIFY(dialog.busy());
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    dialog.ip_list()->SortByColumn(1);  // 10.0.0.1 first
    QCOMPARE(dialog.ip_list()->RowAtPosition(0), 1);
    dialog.ip_list()->selectRow(0);
    dialog.ExtendIp();
    QCOMPARE(opened, (std::vector<std::string>{"", "10.0.0.1"}));
  }

  void managementDeletesAndClearsAfterAYes() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    env.peer().UpdateState([](peer::PeerState& state) {
      state.ips = {{"198.51.100.7", peer::ForeverStamp()}, {"198.51.100.8", peer::ForeverStamp()}};
    });
    QtPrompter prompter;
    CDialogIplist dialog(kServer, env.services(), prompter);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    dialog.ip_list()->SelectRow(0);
    Answer({true, true});
    // Deleting asks first, then runs in the background, with closing refused while it runs.
    dialog.DeleteIp();
    QVERIFY(dialog.busy() && !dialog.CanClose());
    QVERIFY(WaitUntil([&] { return !dialog.busy() && dialog.ip_list()->rows().RowCount() == 1; }));
    QVERIFY(!env.PeerHolds("198.51.100.7"));
    QCOMPARE(Prompts(), (std::vector<Shown>{Question("确定要删除授权IP：198.51.100.7 吗？"),
                                            Info("删除授权IP：198.51.100.7成功，5秒钟后生效。")}));

    // Declining the clear sends nothing, so the peer keeps its last address.
    Answer({false});
    dialog.ClearIps();
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QVERIFY(env.PeerHolds("198.51.100.8"));
    Answer({true, true});
    dialog.ClearIps();
    QVERIFY(WaitUntil([&] { return !dialog.busy() && dialog.ip_list()->rows().RowCount() == 0; }));
    QVERIFY(env.peer().Snapshot().ips.empty());
    QCOMPARE(Prompts().back(), Info("清除所有IP成功，5秒钟后生效。"));
    // The count label follows the emptied list.
    QCOMPARE(Text(dialog.ip_count_label()), std::string("2、授权IP清单（0 条）"));
  }

  void managementSwitchesProtection_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("off") << false;
    QTest::newRow("on") << true;
  }
  // Switching off asks first and takes two answers, switching on only the success box; either way
  // the server list is marked changed, and the protection label is empty only when on.
  void managementSwitchesProtection() {
    QFETCH(bool, on);
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    // Starts in the opposite state, so the click changes it.
    env.peer().UpdateState([on](peer::PeerState& state) {
      state.protection = on ? peer::kProtectionOffForever : peer::kProtectionOn;
    });
    QtPrompter prompter;
    CDialogIplist dialog(kServer, env.services(), prompter);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    if (on) {
      Answer({true});
    } else {
      Answer({true, true});
    }
    QTest::mouseClick(on ? dialog.protect_on_button() : dialog.protect_off_button(),
                      Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QCOMPARE(env.peer().Snapshot().protection == peer::kProtectionOn, on);
    QVERIFY(IsServerListChanged());
    QCOMPARE(Prompts().back(),
             Info(on ? "服务器【127.0.0.1】的网站后台防护开启成功，5 秒钟后生效。"
                     : "服务器【127.0.0.1】的网站后台防护关闭成功，5 秒钟后生效。"));
    QCOMPARE(Text(dialog.protection_label()).empty(), on);
  }

  void managementBindsTheCdnDomainsInTheHostsFile() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    env.peer().UpdateState([](peer::PeerState& state) { state.cdn_domains = {"www.example.com"}; });
    // The hosts path comes from the services, so the test works on its own file.
    const std::string hosts = env.services().hosts_path;
    test::WriteFile(hosts, "127.0.0.1\tlocalhost\n");
    QtPrompter prompter;
    CDialogIplist dialog(kServer, env.services(), prompter);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QVERIFY(!dialog.cdn_box()->isChecked());

    Answer({true});
    QTest::mouseClick(dialog.cdn_box(), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QVERIFY(dialog.cdn_box()->isChecked());
    QVERIFY(test::ReadFile(hosts).find("127.0.0.1\twww.example.com") != std::string::npos);
    QCOMPARE(AdminPeer::StoredField("cdn"), std::string("1"));

    Answer({true});
    QTest::mouseClick(dialog.cdn_box(), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QVERIFY(!dialog.cdn_box()->isChecked());
    QVERIFY(test::ReadFile(hosts).find("www.example.com") == std::string::npos);
    QCOMPARE(AdminPeer::StoredField("cdn"), std::string("0"));
    QCOMPARE(Prompts(), (std::vector<Shown>{Info("设置成功！"), Info("取消成功！")}));

    // A failure leaves the box showing what the record holds.
    std::remove(hosts.c_str());
    // With the hosts file gone, checking fails with 未找到hosts文件 and the box stays unchecked, as the
    // record holds.
    Answer({true});
    QTest::mouseClick(dialog.cdn_box(), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QVERIFY(!dialog.cdn_box()->isChecked());
    QCOMPARE(Prompts().back(), Info("设置失败：未找到hosts文件"));
  }

  void mainWindowOpensTheAdministrationWindows() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    // No addresses: nothing is looked up in the maker's service.
    env.peer().UpdateState([](peer::PeerState& state) { state.ips.clear(); });
    MainWindowOptions options;
    options.start_scan = false;
    options.limits = env.services().limits;
    MainWindow window(options);

    Answer({true});
    // An empty server opens nothing and shows a parameter error.
    window.openManagementDialog("");
    QCOMPARE(Prompts(), std::vector<Shown>{Error("参数错误！")});

    // Each window opens modally over the main window; closing is tried until it is
    // allowed (the management window first fetches).
    std::vector<std::string> opened;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      // close() returns false while a window refuses, so a class name is recorded only once its
      // window has really closed; each open call returns only then.
      if (modal->close()) opened.emplace_back(modal->metaObject()->className());
    });
    closer.start(20);
    window.openBindingDialog("");
    window.openBindingDialog(kServer);
    window.openManagementDialog(kServer);
    window.openAddIpDialog(kServer);
    QCOMPARE(opened,
             (std::vector<std::string>{"krv::gui::CDialogAddServer", "krv::gui::CDialogAddServer",
                                       "krv::gui::CDialogIplist", "krv::gui::CDialogAddip"}));
  }

  // While the dialog waits on a silent server, a 10 ms heartbeat keeps ticking and closing is
  // refused; once the wait ends, only refreshing and closing do anything.
  void silentServerLeavesTheWindowResponsiveAndClosableAfterwards() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    env.peer().SetFault({peer::FaultMode::Silent});
    QtPrompter prompter;
    CDialogIplist dialog(kServer, env.services(), prompter);
    dialog.show();
    int beats = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
    heartbeat.start(10);
    QVERIFY(WaitUntil([&] { return dialog.busy() && !dialog.CanClose(); }));
    const int beats_at_start = beats;
    // Refused while busy: the dialog stays visible.
    dialog.reject();
    QVERIFY(dialog.isVisible());
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    // Beats counted during the wait show that the event loop kept running while the exchange
    // waited.
    QVERIFY(beats > beats_at_start);
    QVERIFY(Text(dialog.status_label()).starts_with("服务器[127.0.0.1]连接失败"));
    QVERIFY(!dialog.add_button()->isEnabled());
    QVERIFY(dialog.refresh_button()->isEnabled());
    // Without an answering server only refreshing and closing remain.
    int opened = 0;
    // Counts calls; staying at 0 shows AddIp never opened the add-IP window.
    dialog.SetAddIpOpener([&opened](QWidget*, const std::string&) { return ++opened > 0; });
    dialog.AddIp();
    dialog.ClearIps();
    QCOMPARE(opened, 0);
    // ClearIps started no exchange either.
    QVERIFY(!dialog.busy());
    dialog.reject();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  // Exiting the client gives up what a silent server holds at once, not after the
  // exchange's own bounds (set far beyond the wait here); the refused close stays
  // refused meanwhile, and the cancelled exchange shows no box of its own.
  void addIpOnASilentServerEndsWhenTheClientExits() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    env.peer().SetFault({peer::FaultMode::Silent});
    // The count before the click; a rise shows the request reached the peer.
    const int connections = env.peer().ConnectionCount();
    QtPrompter prompter;
    // 600 s bounds, so only the exit can end the wait within the test.
    CDialogAddip dialog(kServer, "198.51.100.4", SlowToGiveUp(env.services()), prompter);
    dialog.show();
    Answer({true});
    QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
    QVERIFY(WaitUntil([&] { return env.peer().ConnectionCount() > connections; }));
    QVERIFY(dialog.busy());
    // Closing is still refused while the exchange waits.
    dialog.reject();
    QVERIFY(dialog.isVisible());
    // Hides the window at once; the exchange ends afterwards, and only the confirmation box was
    // ever shown.
    dialog.EndForExit();
    QVERIFY(!dialog.isVisible());
    QVERIFY(WaitUntil([&] { return !dialog.busy(); }));
    QCOMPARE(Prompts(), std::vector<Shown>{Question("确定添加 198.51.100.4 到认证服务器吗？")});
  }

  // A dialog destroyed while it waits on a silent server leaves no worker behind.
  void managementDestroyedDuringAFetchLeavesNoWorkerBehind() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    env.peer().SetFault({peer::FaultMode::Silent});
    const int connections = env.peer().ConnectionCount();
    QtPrompter prompter;
    // Allocated on the heap so it can be deleted while its fetch waits.
    auto* dialog = new CDialogIplist(kServer, SlowToGiveUp(env.services()), prompter);
    dialog->show();
    QVERIFY(WaitUntil([&] { return env.peer().ConnectionCount() > connections; }));
    QVERIFY(dialog->busy());
    delete dialog;
    // All pool workers finish within 30 s although the bounds are 600 s, so deleting the dialog
    // must have ended the fetch.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    // The cancelled fetch shows no box.
    QVERIFY(Prompts().empty());
  }

  // The client exits while the add-IP window waits on a silent server: the window's
  // exchange is given up and its modal loop ends, so the exit goes on at once.
  void clientExitEndsAnAdministrationWindowWaitingOnASilentServer() {
    AdminPeer env;
    QVERIFY(env.started());
    QVERIFY(env.BindPeer());
    env.peer().SetFault({peer::FaultMode::Silent});
    const int connections = env.peer().ConnectionCount();
    MainWindowOptions options;
    options.start_scan = false;
    options.limits = SlowToGiveUp(env.services()).limits;
    MainWindow window(options);
    CDialogAddip* waiting = nullptr;
    int ticks_after_exit = 0;
    bool forced = false;
    QTimer watch;
    // Every 20 ms: once the modal add-IP window is busy and the peer has a new connection, call
    // exitClient; 1500 further ticks, about 30 s, without the window ending force it hidden.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CDialogAddip*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      if (waiting == nullptr) {
        if (dialog->busy() && env.peer().ConnectionCount() > connections) {
          waiting = dialog;
          window.exitClient();
        }
      } else if (++ticks_after_exit > 1500) {
        forced = true;  // the exit did not end the window: end it so the test can fail
        dialog->hide();
      }
    });
    watch.start(20);
    // Runs the window's modal loop and returns only when that loop ends.
    window.openAddIpDialog(kServer);
    watch.stop();
    QVERIFY(waiting != nullptr);
    QVERIFY(window.isExiting());
    QVERIFY(!forced);
    // No worker is left running after the exit.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
  }

 private:
  // Bounds that a silent server would not reach within any wait of these tests.
  static AdminServices SlowToGiveUp(AdminServices services) {
    // 600000 ms, ten minutes, for the idle, receive and total bounds.
    services.limits.reply_idle_ms = 600000;
    services.limits.receive_timeout_ms = 600000;
    services.limits.total_ms = 600000;
    return services;
  }
};

}  // namespace krv::gui

QTEST_MAIN(krv::gui::AdminDialogsTest)
#include "admin_dialogs_qtest.moc"
