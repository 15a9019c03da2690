// The client's one main window: the bound servers with their scan state, the buttons and
// menus that open every other window, and the owner of the scan worker. Closing it hides
// it to the tray (or minimises it where there is no tray); the process ends only through
// the exit command.
//
// Other windows plug in here:
// - the dialogs: the slots openBindingDialog … openSettingsDialog, each defined in its
//   own file (main_window_admin.cpp, main_window_viewers.cpp, main_window_settings.cpp);
// - the tray and the pop-up: the signals notificationsArrived, hiddenToTray, exiting and
//   the slots showFromTray, scanNow, requestExit and setTrayAvailable.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/exchange_limits.h"
#include "gui/common/link_label.h"
#include "gui/common/qt_prompter.h"
#include "gui/monitor/qt_scan_view.h"
#include "gui/monitor/server_list_model.h"
#include "monitor/show_request.h"
#include "system/maker_services.h"
#include "system/user_message.h"
#include "system/web_links.h"

namespace krv {
class ScanWorker;
}

namespace krv::gui {

struct MainWindowOptions {
  // Started with "/auto": the window stays hidden and the tray announces the client,
  // and the worker lets the desktop settle before its first cycle.
  bool auto_start = false;
  // Tests of the window alone leave the worker out.
  bool start_scan = true;
  ExchangeLimits limits;
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  // Needs the app folder and the configuration ready.
  explicit MainWindow(MainWindowOptions options = {}, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Fills the list again from the configuration and the settings ini file.
  void fillServerList();
  // The first selected row's address; empty when nothing is selected.
  std::string selectedAddress() const;

  ServerListModel& serverListModel() { return model_; }
  QTableView* serverListView() const { return list_; }
  QLabel* statusLine() const { return status_line_; }
  QLabel* serverCountLabel() const { return count_label_; }
  QMenu* serverListMenu() const { return list_menu_; }
  QtScanView& scanView() { return *scan_view_; }
  QtPrompter& prompter() { return prompter_; }
  bool isExiting() const { return exiting_; }
  // The interval timer 9 runs at, while it runs.
  std::optional<int> showRequestInterval() const;

  // Shows the window as the start wants it: centred, or with "/auto" hidden in the tray
  // (minimised while no tray host is there).
  void showAtStart();

  // Shows a service's message box through the prompter.
  void showUserMessage(const UserMessage& message);

 public slots:
  // The binding dialog: edit_target empty adds a new binding, else changes that one. On
  // OK the dialog calls fillServerList().
  void openBindingDialog(const std::string& edit_target);
  // The management dialog of a server. When it reports a change, it calls
  // fillServerList().
  void openManagementDialog(const std::string& address);
  // The add-IP dialog for a server.
  void openAddIpDialog(const std::string& address);
  // The viewers; an empty address opens them without a target.
  void openLogViewer(const std::string& address);
  void openMessageViewer(const std::string& address);
  // The system settings dialog; on OK it calls applyNewSettings().
  void openSettingsDialog();

  // After the settings dialog ended with OK: the list again, the configuration read
  // anew and a scan at once.
  void applyNewSettings();
  // "立即获取消息": a scan at once, when the list is not empty.
  void scanNow();
  // "打开Tesmo" of the tray: writes the show request itself and looks for it.
  void showFromTray();
  // "X" and closing: to the tray when one is there, else minimised.
  void closeToTray();
  // "_".
  void minimiseWindow();
  // "退出(&Quit)": asks, and on Yes ends the client.
  void requestExit();
  // The orderly end without a question (also SIGTERM and SIGINT): the worker is told to
  // stop, the configuration saved, exiting() emitted, and the event loop left.
  void exitClient();
  // Whether a tray host shows the client's icon; until one does, closing minimises.
  void setTrayAvailable(bool available);

 signals:
  // On the window thread: the new notifications of a scan cycle (GBK texts, at most
  // four, oldest first), for the pop-up and the sound.
  void notificationsArrived(const std::vector<std::string>& texts);
  // The window went to the tray (the tray announces that the client still runs).
  void hiddenToTray();
  // The client is ending: the tray icon goes now.
  void exiting();
  // "关于 客户端界面(&A)..." of the window menu, and "升级检查".
  void aboutRequested();
  void versionCheckRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildBanner();
  void BuildServerList();
  void BuildFooter();
  void BuildServerListMenu();

  void AddBinding();
  void ChangeBinding();
  void ManageServer();
  void DeleteBinding();
  void OpenHostsFile();
  void ClearDnsCache();
  void OpenAppFolder();
  void OpenPage(WebPage page);
  void StartShowRequestTimer(ShowRequestReason reason);
  void CheckShowRequest();
  void ShowNormalFromRequest();

  const MainWindowOptions options_;
  MakerServices services_;
  QtPrompter prompter_;
  ServerListModel model_;
  QTableView* list_ = nullptr;
  QLabel* count_label_ = nullptr;
  QLabel* status_line_ = nullptr;
  QMenu* list_menu_ = nullptr;
  std::unique_ptr<QtScanView> scan_view_;
  std::unique_ptr<ScanWorker> worker_;
  ShowRequestWatcher show_request_;
  QTimer show_request_timer_;
  bool tray_available_ = false;
  bool exiting_ = false;
};

}  // namespace krv::gui
