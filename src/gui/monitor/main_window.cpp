/*
 * Builds a fixed-size window from three stacked parts (banner, server table, footer) plus a
 * context menu for the table, then joins them to a QtScanView that writes scan results into model_
 * and the status line, and, when start_scan is set, to a ScanWorker that reports through that
 * view. A QTimer polls show_request_, a ShowRequestWatcher on the settings ini path; the reason
 * the timer was started picks its interval, and a found request restores and raises the window.
 * Hiding and minimising write "0" into the same ini, and showFromTray writes "1". Once exitClient
 * sets exiting_, close events are accepted, the timer is never started again and repeated exit
 * calls return at once.
 */
#include "gui/monitor/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/paths.h"
#include "gui/common/background_task.h"
#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"
#include "gui/common/skin_button.h"
#include "gui/common/window_skin.h"
#include "monitor/exit_question.h"
#include "monitor/main_window_rules.h"
#include "monitor/scan_worker.h"
#include "monitor/server_list.h"
#include "storage/configuration.h"
#include "system/ini_reader.h"
#include "system/product_info.h"
#include "system/service_ctrl.h"
#include "system/shell_open.h"
#include "system/web_links.h"

namespace krv::gui {
namespace {

// Also the boundary contextMenuEvent uses for the window menu and the heights of the two bands
// paintEvent fills.
constexpr int kBannerHeight = 72;
constexpr int kFooterHeight = 40;
const QColor kBannerColour{89, 104, 116};

// The GBK text and tooltip go through FromGbk; the parent takes ownership, so the caller keeps
// only the raw pointer.
QPushButton* MakeBannerButton(const char* text, const char* tooltip, QWidget* parent) {
  auto* button = new QPushButton(FromGbk(text), parent);
  button->setToolTip(FromGbk(tooltip));
  ApplyButtonSkin(button, ButtonSkin::kOnBanner);
  return button;
}

QAction* AddMenuAction(QMenu* menu, const char* text) {
  return menu->addAction(FromGbk(text));
}

}  // namespace

// The Build steps each append to the window's vertical layout, so their order is the on-screen
// order. BuildServerListMenu may follow BuildServerList because the table's lambda reads
// list_menu_ only when a menu is requested.
MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      services_(LoadMakerServices()),
      prompter_(this),
      show_request_(GetSettingsIniPath()) {
  ApplyWindowSkin(this, Qt::Window);
  setWindowIcon(QIcon(QStringLiteral(":/krv/krvsafe.svg")));
  setFixedSize(kMainWindowWidth, kMainWindowHeight);
  setWindowTitle(FromGbk(MakeMainWindowTitle(services_.web_host)));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildBanner();
  BuildServerList();
  BuildFooter();
  BuildServerListMenu();

  // Needs status_line_, which BuildFooter creates, so it must come after the Build steps;
  // fillServerList in turn needs scan_view_ and count_label_.
  scan_view_ = std::make_unique<QtScanView>(model_, *status_line_);
  connect(scan_view_.get(), &QtScanView::notificationsArrived, this,
          &MainWindow::notificationsArrived);
  fillServerList();

  connect(&show_request_timer_, &QTimer::timeout, this, &MainWindow::CheckShowRequest);

  // Without a worker the list is still filled and the countdown runs, but scanNow and
  // applyNewSettings have nothing to start.
  if (options_.start_scan) {
    ScanWorkerOptions worker_options;
    worker_options.settle_first = options_.auto_start;
    worker_options.limits = options_.limits;
    worker_ = std::make_unique<ScanWorker>(*scan_view_, worker_options);
    worker_->Start();
  }
  scan_view_->StartCountdown();
  // Watching starts at once, so a show request written by a second start is found even before the
  // window is first shown.
  StartShowRequestTimer(ShowRequestReason::kWindowOpened);
}

MainWindow::~MainWindow() {
  // The worker goes before the view it writes to.
  worker_.reset();
}

void MainWindow::BuildBanner() {
  auto* banner = new QWidget(this);
  banner->setFixedHeight(kBannerHeight);
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(14, 6, 8, 6);

  // Takes windowIcon(), so setWindowIcon must already have run in the constructor.
  auto* logo = new QToolButton(banner);
  logo->setIcon(windowIcon());
  logo->setIconSize(QSize(48, 48));
  logo->setAutoRaise(true);
  logo->setCursor(Qt::PointingHandCursor);
  logo->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  connect(logo, &QToolButton::clicked, this, [this] { OpenPage(WebPage::Product); });
  row->addWidget(logo);

  auto* names = new QVBoxLayout;
  auto* product = new QLabel(FromGbk("Korvan·Tesmo【企业版】"), banner);
  QFont product_font = DialogBoldFont();
  product_font.setPointSizeF(14.0);
  product->setFont(product_font);
  product->setStyleSheet(QStringLiteral("color: white;"));
  auto* version = new QLabel(FromGbk(MakeVersionLabel()), banner);
  // The object names let other code find these widgets with findChild without holding pointers.
  version->setObjectName(QStringLiteral("versionLabel"));
  version->setStyleSheet(QStringLiteral("color: white;"));
  names->addWidget(product);
  names->addWidget(version);
  row->addLayout(names);
  row->addStretch(1);

  QPushButton* settings = MakeBannerButton("系统设置", "Tesmo系统设置", banner);
  QPushButton* messages = MakeBannerButton("消息通知", "打开消息窗口查看消息", banner);
  QPushButton* logs = MakeBannerButton("日志查看", "打开日志窗口查看日志", banner);
  QPushButton* help = MakeBannerButton("帮助中心", "打开官网查看帮助信息", banner);
  QPushButton* minimise = MakeBannerButton("_", "最小化窗口", banner);
  QPushButton* hide = MakeBannerButton("X", "隐藏窗口到托盘", banner);
  settings->setObjectName(QStringLiteral("settingsButton"));
  messages->setObjectName(QStringLiteral("messagesButton"));
  logs->setObjectName(QStringLiteral("logsButton"));
  help->setObjectName(QStringLiteral("helpButton"));
  minimise->setObjectName(QStringLiteral("minimiseButton"));
  hide->setObjectName(QStringLiteral("hideButton"));
  connect(settings, &QPushButton::clicked, this, &MainWindow::openSettingsDialog);
  // The address is read at click time; with no row selected it is empty and the viewer opens
  // without a target.
  connect(messages, &QPushButton::clicked, this, [this] { openMessageViewer(selectedAddress()); });
  connect(logs, &QPushButton::clicked, this, [this] { openLogViewer(selectedAddress()); });
  connect(help, &QPushButton::clicked, this, [this] { OpenPage(WebPage::HelpCenter); });
  connect(minimise, &QPushButton::clicked, this, &MainWindow::minimiseWindow);
  connect(hide, &QPushButton::clicked, this, &MainWindow::closeToTray);
  // The four command buttons sit on the banner's bottom edge, while minimise and hide follow a
  // 12-pixel gap and sit at its top.
  for (QPushButton* button : {settings, messages, logs, help}) {
    row->addWidget(button, 0, Qt::AlignBottom);
  }
  row->addSpacing(12);
  row->addWidget(minimise, 0, Qt::AlignTop);
  row->addWidget(hide, 0, Qt::AlignTop);
  // The cast relies on the constructor having set a QVBoxLayout on this window before any Build
  // step runs.
  static_cast<QVBoxLayout*>(layout())->addWidget(banner);
}

void MainWindow::BuildServerList() {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(12, 8, 12, 8);
  count_label_ = new QLabel(body);
  count_label_->setObjectName(QStringLiteral("serverCountLabel"));
  count_label_->setFont(DialogBoldFont());
  column->addWidget(count_label_);

  list_ = new QTableView(body);
  list_->setObjectName(QStringLiteral("serverList"));
  list_->setModel(&model_);
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(22);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->horizontalHeader()->setStyleSheet(QStringLiteral(
      "QHeaderView::section { background-color: rgb(226,231,236); color: rgb(40,50,60); "
      "border: none; border-right: 1px solid rgb(200,206,212); "
      "border-bottom: 1px solid rgb(200,206,212); padding: 3px 4px; }"));
  list_->setStyleSheet(QStringLiteral(
      "QTableView { background: white; gridline-color: rgb(220,224,228); "
      "selection-background-color: rgb(204,222,240); selection-color: rgb(0,100,0); }"));
  // Each entry is the width of the column with the same index, and a zero hides that column:
  // widths {120, 0, 80} show column 0 at 120 pixels, hide column 1 and show column 2 at 80.
  for (std::size_t i = 0; i < kServerListColumnWidths.size(); ++i) {
    const int width = kServerListColumnWidths[i];
    if (width == 0) {
      list_->setColumnHidden(static_cast<int>(i), true);
    } else {
      list_->setColumnWidth(static_cast<int>(i), width);
    }
  }
  // A double click goes through ManageServer, which may open the new-binding dialog instead of
  // management.
  connect(list_, &QTableView::doubleClicked, this, [this] { ManageServer(); });
  connect(list_, &QTableView::customContextMenuRequested, this, [this](const QPoint& position) {
    // The position arrives in viewport coordinates and popup needs global ones.
    list_menu_->popup(list_->viewport()->mapToGlobal(position));
  });
  // Stretch 1 gives the table every pixel the fixed-height banner and footer leave.
  column->addWidget(list_, 1);
  static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
}

void MainWindow::BuildFooter() {
  auto* footer = new QWidget(this);
  footer->setFixedHeight(kFooterHeight);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(12, 4, 12, 4);
  // "-" stays until the scan view writes a status; plain text keeps any status text from being
  // read as markup.
  status_line_ = new QLabel(QStringLiteral("-"), footer);
  status_line_->setObjectName(QStringLiteral("statusLine"));
  status_line_->setTextFormat(Qt::PlainText);
  status_line_->setStyleSheet(QStringLiteral("color: white;"));
  status_line_->setMinimumWidth(420);
  row->addWidget(status_line_, 1);

  auto* feedback = new LinkLabel(FromGbk("建议反馈"), footer);
  auto* upgrade = new LinkLabel(FromGbk("升级检查"), footer);
  feedback->setObjectName(QStringLiteral("feedbackLink"));
  upgrade->setObjectName(QStringLiteral("upgradeLink"));
  for (LinkLabel* link : {feedback, upgrade}) {
    link->setFont(DialogFont());
    link->SetTextColour(Qt::white);
    row->addWidget(link);
  }
  connect(feedback, &LinkLabel::clicked, this, [this] { OpenPage(WebPage::Feedback); });
  // Only emits a signal; the version check itself is left to whoever connects to it.
  connect(upgrade, &LinkLabel::clicked, this, &MainWindow::versionCheckRequested);

  auto* add = new QPushButton(FromGbk("添加绑定"), footer);
  add->setObjectName(QStringLiteral("addBindingButton"));
  ApplyButtonSkin(add);
  connect(add, &QPushButton::clicked, this, &MainWindow::AddBinding);
  row->addSpacing(12);
  row->addWidget(add);
  static_cast<QVBoxLayout*>(layout())->addWidget(footer);
}

void MainWindow::BuildServerListMenu() {
  list_menu_ = new QMenu(this);
  connect(AddMenuAction(list_menu_, "管理该服务器"), &QAction::triggered, this,
          &MainWindow::ManageServer);
  connect(AddMenuAction(list_menu_, "添加服务器绑定(&Add)"), &QAction::triggered, this,
          &MainWindow::AddBinding);
  connect(AddMenuAction(list_menu_, "修改服务器绑定"), &QAction::triggered, this,
          &MainWindow::ChangeBinding);
  connect(AddMenuAction(list_menu_, "删除服务器绑定"), &QAction::triggered, this,
          &MainWindow::DeleteBinding);
  list_menu_->addSeparator();
  connect(AddMenuAction(list_menu_, "查看消息"), &QAction::triggered, this,
          [this] { openMessageViewer(selectedAddress()); });
  connect(AddMenuAction(list_menu_, "查看日志"), &QAction::triggered, this,
          [this] { openLogViewer(selectedAddress()); });
  QAction* scan_now = AddMenuAction(list_menu_, "立即获取消息(&M)");
  scan_now->setIcon(windowIcon());
  connect(scan_now, &QAction::triggered, this, &MainWindow::scanNow);
  connect(AddMenuAction(list_menu_, "刷新列表"), &QAction::triggered, this,
          &MainWindow::fillServerList);
  list_menu_->addSeparator();

  QMenu* shortcuts = list_menu_->addMenu(FromGbk("快捷方式"));
  // The IIS manager and the services console are never opened; the entry only shows the message
  // MakeUnavailableShortcutMessage builds.
  connect(AddMenuAction(shortcuts, "打开IIS管理器"), &QAction::triggered, this, [this] {
    showUserMessage(MakeUnavailableShortcutMessage(WindowsOnlyShortcut::kIisManager));
  });
  connect(AddMenuAction(shortcuts, "打开Hosts文件"), &QAction::triggered, this,
          &MainWindow::OpenHostsFile);
  connect(AddMenuAction(shortcuts, "打开系统服务"), &QAction::triggered, this, [this] {
    showUserMessage(MakeUnavailableShortcutMessage(WindowsOnlyShortcut::kServicesConsole));
  });
  connect(AddMenuAction(shortcuts, "清理DNS缓存"), &QAction::triggered, this,
          &MainWindow::ClearDnsCache);
  connect(AddMenuAction(list_menu_, "打开软件目录"), &QAction::triggered, this,
          &MainWindow::OpenAppFolder);
}

// Empty once a show request has been found (CheckShowRequest stops the timer) or the client is
// exiting.
std::optional<int> MainWindow::showRequestInterval() const {
  if (!show_request_timer_.isActive()) {
    return std::nullopt;
  }
  return show_request_timer_.interval();
}

// The count is taken before the move, since rows is left in a moved-from state afterwards: three
// rows give MakeServerCountLabel(3).
void MainWindow::fillServerList() {
  std::vector<ServerListRow> rows = ListServerRows();
  const std::size_t count = rows.size();
  scan_view_->SetRows(std::move(rows));
  count_label_->setText(FromGbk(MakeServerCountLabel(count)));
}

// With single selection there is at most one selected row; its address cell goes through
// ReadSelectedAddress before it is returned.
std::string MainWindow::selectedAddress() const {
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  if (selected.isEmpty()) {
    return {};
  }
  return ReadSelectedAddress(model_.CellText(selected.first().row(), kAddressColumn));
}

void MainWindow::showUserMessage(const UserMessage& message) {
  // A yes/no message goes to AskYesNo, any other to ShowMessage with its icon mapped by
  // ToPromptIcon.
  if (message.buttons == MessageButtons::YesNo) {
    prompter_.AskYesNo(message.caption, message.text);
  } else {
    prompter_.ShowMessage(message.caption, ToPromptIcon(message.icon), message.text);
  }
}

// A normal start centres the window in the primary screen's available area, or shows it where it
// is when no screen is reported. With "/auto" it stays hidden and only hiddenToTray is emitted
// while a tray is there, otherwise it is minimised so it can still be reached.
void MainWindow::showAtStart() {
  if (!options_.auto_start) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
    show();
    return;
  }
  if (tray_available_) {
    emit hiddenToTray();
    return;
  }
  showMinimized();
}

void MainWindow::applyNewSettings() {
  fillServerList();
  std::string error;
  // A failed load with an empty error text shows nothing; the scan below runs either way.
  if (!LoadConfiguration(&error) && !error.empty()) {
    prompter_.ShowMessage(kCaptionKorvan, PromptIcon::Warning, error);
  }
  if (worker_ != nullptr) {
    worker_->ScanNow();
  }
}

void MainWindow::scanNow() {
  // An empty list has nothing to scan, so the request is dropped.
  if (worker_ != nullptr && model_.rowCount() > 0) {
    worker_->ScanNow();
  }
}

void MainWindow::showFromTray() {
  // The watcher reads the same ini, so the request written here is found on a later tick of the
  // timer started next.
  CIniReader(GetSettingsIniPath()).SetShowWindow("1");
  StartShowRequestTimer(ShowRequestReason::kTrayOpen);
}

void MainWindow::closeToTray() {
  CIniReader(GetSettingsIniPath()).SetShowWindow("0");
  if (!tray_available_) {
    // Nobody could bring a hidden window back without a tray: it only goes down.
    showMinimized();
    StartShowRequestTimer(ShowRequestReason::kMinimised);
    return;
  }
  hide();
  StartShowRequestTimer(ShowRequestReason::kClosedToTray);
  emit hiddenToTray();
}

void MainWindow::minimiseWindow() {
  showMinimized();
  // Minimising without a tray counts the same as closing: the ini records the window as not shown.
  CIniReader(GetSettingsIniPath()).SetShowWindow("0");
  StartShowRequestTimer(ShowRequestReason::kMinimised);
}

void MainWindow::requestExit() {
  // Once exiting, a second exit command asks nothing.
  if (exiting_) {
    return;
  }
  if (ConfirmExit(prompter_)) {
    exitClient();
  }
}

// exiting_ is set first so that the closeEvent caused by quitting is accepted and no later call
// restarts the show-request timer. The worker is only asked to stop here; it is destroyed with the
// window. exiting is emitted before quit so open modal dialogs end through EndForExit and the tray
// removes its icon.
void MainWindow::exitClient() {
  if (exiting_) {
    return;
  }
  exiting_ = true;
  show_request_timer_.stop();
  if (worker_ != nullptr) {
    worker_->RequestStop();
  }
  SaveConfiguration();
  emit exiting();
  QCoreApplication::quit();
}

void MainWindow::setTrayAvailable(bool available) {
  tray_available_ = available;
}

void MainWindow::AddBinding() {
  openBindingDialog({});
}

void MainWindow::ChangeBinding() {
  // With no selection the address is empty, and an empty edit target makes the dialog add a new
  // binding instead.
  const std::string address = selectedAddress();
  openBindingDialog(address);
}

void MainWindow::ManageServer() {
  const std::string address = selectedAddress();
  // ChooseRowCommandTarget decides from the address alone whether the row can be managed or a new
  // binding is offered instead.
  if (ChooseRowCommandTarget(address) == RowCommandTarget::kNewBinding) {
    openBindingDialog({});
    return;
  }
  openManagementDialog(address);
}

void MainWindow::DeleteBinding() {
  const QModelIndexList selected = list_->selectionModel()->selectedRows();
  if (selected.isEmpty()) {
    return;
  }
  // The raw cell text is handed on as it is, without ReadSelectedAddress.
  const std::string cell = model_.CellText(selected.first().row(), kAddressColumn);
  switch (DeleteServerBinding(cell, prompter_)) {
    // The binding is gone even though saving failed, so the list is refilled after the warning
    // that names the configuration path.
    case DeleteBindingOutcome::kUnsaved:
      prompter_.ShowMessage(kCaptionKorvan, PromptIcon::Warning,
                            "绑定已删除，但配置文件保存失败：" + GetConfigurationPath());
      fillServerList();
      break;
    case DeleteBindingOutcome::kDeleted:
      fillServerList();
      break;
    // A declined question or nothing to delete leaves the list as it is.
    case DeleteBindingOutcome::kDeclined:
    case DeleteBindingOutcome::kNone:
      break;
  }
}

void MainWindow::OpenHostsFile() {
  // A message is shown only when OpenHostsInNotepad returns one.
  if (std::optional<UserMessage> message = OpenHostsInNotepad(GetSystemDir() + "hosts")) {
    showUserMessage(*message);
  }
}

void MainWindow::ClearDnsCache() {
  // The service call runs in the first lambda off the event loop; its message is handed to the
  // second lambda, which shows it.
  RunInBackground(
      this, [] { return CServiceCtrl().ClearDnsCache().message; },
      [this](const UserMessage& message) { showUserMessage(message); });
}

void MainWindow::OpenAppFolder() {
  // The folder is read when the command is chosen and captured by value, so the background lambda
  // calls nothing of the window.
  RunInBackground(
      this, [folder = GetAppDir()] { return ShowInExplorer(folder); },
      [this](const std::optional<UserMessage>& message) {
        if (message) {
          showUserMessage(*message);
        }
      });
}

void MainWindow::OpenPage(WebPage page) {
  OpenWebPage(page, services_);
}

// QTimer::start restarts a running timer, so a new reason replaces the old interval; during exit
// no timer starts.
void MainWindow::StartShowRequestTimer(ShowRequestReason reason) {
  if (exiting_) {
    return;
  }
  show_request_timer_.start(GetShowRequestInterval(reason));
}

void MainWindow::CheckShowRequest() {
  // The timer stops after a hit; the next hide or minimise starts it again.
  if (show_request_.Poll()) {
    show_request_timer_.stop();
    ShowNormalFromRequest();
  }
}

void MainWindow::ShowNormalFromRequest() {
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  // The bands are painted after the base widget and before the children draw, so the banner and
  // footer widgets appear on this colour.
  painter.fillRect(0, 0, width(), kBannerHeight, kBannerColour);
  painter.fillRect(0, height() - kFooterHeight, width(), kFooterHeight, kBannerColour);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (exiting_) {
    event->accept();
    return;
  }
  // Closing never ends the client before exit: the event is refused and the window goes to the
  // tray instead.
  event->ignore();
  closeToTray();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc do nothing here: there is no default button and no cancel by key.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  // The window menu of a caption-less window: a right click on its banner.
  if (event->pos().y() >= kBannerHeight) {
    QWidget::contextMenuEvent(event);
    return;
  }
  QMenu menu(this);
  connect(menu.addAction(FromGbk("关于 客户端界面(&A)...")), &QAction::triggered, this,
          &MainWindow::aboutRequested);
  // exec blocks until the menu closes, so the menu may live on the stack.
  menu.exec(event->globalPos());
}

}  // namespace krv::gui
