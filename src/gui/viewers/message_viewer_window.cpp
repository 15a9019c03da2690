/*
 * Connects the message viewer rules to a ViewerWindow with a server box and a notification-kind
 * box. A shared MessageViewerSession holds the queued view, the details prompter and the
 * MessageViewer. run wraps each rule command in a task that captures the session and ignores the
 * cancel token. A change in either box selects both values and reloads as a deferred command.
 * OpenMessageViewer creates a window, shows it and brings it forward.
 */
#include "gui/viewers/message_viewer_window.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include "gui/common/gbk_text.h"
#include "gui/viewers/details_prompter.h"
#include "gui/viewers/queued_viewer_view.h"
#include "storage/local_logs.h"
#include "system/shell_open.h"
#include "viewers/message_viewer.h"

namespace krv::gui {

// Members are built in declaration order, so viewer receives a view and a prompter that already
// exist.
struct MessageViewerSession {
  explicit MessageViewerSession(ViewerWindow* window)
      : view(window), prompter(window), viewer(view, prompter) {}

  QueuedViewerView view;
  DetailsPrompter prompter;  // the window's thread only: the rules' details box
  MessageViewer viewer;
};

MessageViewerWindow::MessageViewerWindow(const std::string& server_address, QWidget* parent)
    : ViewerWindow(Columns{kMessageEntryColumns.data(), kMessageEntryColumns.size(),
                           "ID,28;时间,111;路径,0", false},
                   parent),
      session_(std::make_shared<MessageViewerSession>(this)) {
  auto* server_label = new QLabel(FromGbk("服务器："), this);
  server_label->setGeometry(8, 44, 52, 18);
  server_box_ = new QComboBox(this);
  server_box_->setGeometry(62, 42, 220, 22);
  auto* kind_label = new QLabel(FromGbk("通知类型："), this);
  kind_label->setGeometry(292, 44, 64, 18);
  kind_box_ = new QComboBox(this);
  kind_box_->setGeometry(358, 42, 150, 22);

  MessageViewer& viewer = session_->viewer;
  // Open runs before the server box is filled, because it decides the entries and the selected
  // server.
  viewer.Open(server_address);
  for (const ServerEntry& entry : viewer.server_entries()) {
    server_box_->addItem(FromGbk(entry.text));
  }
  server_box_->setCurrentIndex(viewer.selected_server());
  for (const MessageKind& kind : kMessageKinds) {
    kind_box_->addItem(FromGbk(kind.entry));
  }
  // Both boxes are filled and selected before their signals are connected, so only the explicit
  // Load at the end of the constructor loads.
  kind_box_->setCurrentIndex(0);
  connect(server_box_, &QComboBox::currentTextChanged, this, &MessageViewerWindow::takeBoxes);
  connect(kind_box_, &QComboBox::currentTextChanged, this, &MessageViewerWindow::takeBoxes);
  run([](MessageViewerSession& session) { session.viewer.Load(); });
}

MessageViewerWindow::~MessageViewerWindow() {
  // There is no download to cancel here; the view is detached before the window goes, while the
  // session may live on in a task.
  session_->view.Detach();
}

void MessageViewerWindow::run(std::function<void(MessageViewerSession&)> command, bool deferred) {
  // The messages are local files: no exchange to give the token to.
  auto task = [session = session_, command = std::move(command)](
                  const std::shared_ptr<CancelToken>&) { command(*session); };
  if (deferred) {
    deferCommand(std::move(task));
  } else {
    runCommand(std::move(task));
  }
}

// A change of either box takes both, as the window reads its controls.
void MessageViewerWindow::takeBoxes() {
  // The texts are read now, on the window's thread, and copied into the task, so the command never
  // touches the widgets.
  const std::string server = ToGbk(server_box_->currentText());
  const std::string kind = ToGbk(kind_box_->currentText());
  // Deferred, so a change made while a load runs waits for it instead of being dropped.
  run(
      [server, kind](MessageViewerSession& session) {
        session.viewer.SelectServer(server);
        session.viewer.SelectKind(kind);
        session.viewer.Load();
      },
      true);
}

void MessageViewerWindow::showDay(int model_row) {
  run([model_row](MessageViewerSession& session) { session.viewer.ShowDay(model_row); });
}

void MessageViewerWindow::search(const QString& keyword) {
  // A search is deferred in the same way, behind any running command.
  run([keyword = ToGbk(keyword)](MessageViewerSession& session) { session.viewer.Search(keyword); },
      true);
}

void MessageViewerWindow::followPageLink(PageLink link) {
  runHereOrDefer([session = session_, link] { session->viewer.FollowPageLink(link); });
}

void MessageViewerWindow::showEntryDetails(int row) {
  // Runs directly on the window's thread, the only thread where the details prompter may be used.
  session_->viewer.ShowEntryDetails(row);
}

void MessageViewerWindow::openLogFolder(int model_row) {
  const std::string selection = session_->viewer.GetFolderSelection(model_row);
  const std::optional<UserMessage> failure =
      ShowInExplorer(selection.empty() ? GetLogDir() : selection);
  if (failure) {
    prompter().ShowMessage(failure->caption, ToPromptIcon(failure->icon), failure->text);
  }
}

void MessageViewerWindow::reloadDays() {
  // Unlike the constructor's first load, a reload is deferred behind a running command.
  run([](MessageViewerSession& session) { session.viewer.Load(); }, true);
}

void MessageViewerWindow::addDayMenuEntries(QMenu& menu, int model_row) {
  menu.addAction(FromGbk("显示当天日志"), this, [this, model_row] { showDay(model_row); });
}

QString MessageViewerWindow::reloadEntryText() const {
  return FromGbk("刷新列表");
}

MessageViewerWindow* OpenMessageViewer(const std::string& server_address, QWidget* parent) {
  // With a parent, Qt deletes the window along with it; with a null parent nothing here deletes
  // it, and the caller keeps the returned pointer.
  auto* window = new MessageViewerWindow(server_address, parent);
  // Show, raise, then activate: the new window appears, comes to the front and takes the focus.
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace krv::gui
