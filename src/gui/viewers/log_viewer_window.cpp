/*
 * Connects the log viewer rules to a ViewerWindow with a log-source box. A shared LogViewerSession
 * holds the queued view, the details prompter and the LogViewer. runDownloading wraps each rule
 * command so that, before the command runs, the viewer gets the task's cancel token and a progress
 * callback. Changing the source selects it and reloads. The destructor cancels any download and
 * detaches the view.
 */
#include "gui/viewers/log_viewer_window.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include "gui/common/gbk_text.h"
#include "gui/viewers/details_prompter.h"
#include "gui/viewers/queued_viewer_view.h"
#include "storage/local_logs.h"
#include "system/shell_open.h"
#include "viewers/log_viewer.h"

namespace krv::gui {

// Shared with worker tasks, so it lives while any task still holds a copy. Members are built in
// declaration order, so view and prompter exist before viewer takes them.
struct LogViewerSession {
  LogViewerSession(ViewerWindow* window, FetchLogFunction fetch)
      : view(window), prompter(window), viewer(view, prompter, std::move(fetch)) {}

  QueuedViewerView view;
  DetailsPrompter prompter;  // the window's thread only: the rules' details box
  LogViewer viewer;
};

LogViewerWindow::LogViewerWindow(const std::string& source_address, QWidget* parent,
                                 FetchLogFunction fetch)
    : ViewerWindow(
          Columns{kLogEntryColumns.data(), kLogEntryColumns.size(), "ID,28;时间,120;路径,0"},
          parent),
      session_(std::make_shared<LogViewerSession>(this, std::move(fetch))) {
  auto* source_label = new QLabel(FromGbk("日志来源："), this);
  source_label->setGeometry(8, 44, 64, 18);
  source_box_ = new QComboBox(this);
  source_box_->setGeometry(74, 42, 300, 22);

  LogViewer& viewer = session_->viewer;
  // Open must come first: it decides the source entries and which one is selected.
  viewer.Open(source_address);
  for (const std::string& entry : viewer.source_entries()) {
    source_box_->addItem(FromGbk(entry));
  }
  // The box is filled and selected before the connection below, so neither starts a load; the
  // first load is the explicit one at the end.
  source_box_->setCurrentIndex(viewer.selected_source());
  connect(source_box_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    const std::string entry = ToGbk(text);
    runDownloading([entry](LogViewerSession& session) {
      session.viewer.SelectSource(entry);
      session.viewer.Load();
    });
  });
  runDownloading([](LogViewerSession& session) { session.viewer.Load(); });
}

LogViewerWindow::~LogViewerWindow() {
  // The running download is cancelled first, then the view is detached from this window; the
  // session itself lives on in any task still holding it.
  cancelDownload();
  session_->view.Detach();
}

void LogViewerWindow::runDownloading(std::function<void(LogViewerSession&)> command,
                                     bool deferred) {
  // The task captures the shared session and not this, so it can still run after the window is
  // destroyed.
  auto task = [session = session_,
               command = std::move(command)](const std::shared_ptr<CancelToken>& cancel) {
    DownloadControl control;
    control.cancel = cancel;
    QueuedViewerView* view = &session->view;
    // Progress reaches the queued view through a pointer into the session that the task keeps
    // alive.
    control.progress = [view](std::uint64_t done, std::uint64_t total) {
      view->ReportDownload(done, total);
    };
    session->viewer.SetDownloadControl(std::move(control));
    command(*session);
  };
  if (deferred) {
    deferCommand(std::move(task));
  } else {
    runCommand(std::move(task));
  }
}

void LogViewerWindow::showDay(int model_row) {
  runDownloading([model_row](LogViewerSession& session) { session.viewer.ShowDay(model_row); });
}

void LogViewerWindow::refetchDay(int model_row) {
  runDownloading([model_row](LogViewerSession& session) { session.viewer.RefetchDay(model_row); });
}

void LogViewerWindow::fetchAllDays() {
  // The question is asked only when idle, so it never appears for a command that could not start;
  // a no starts nothing.
  if (isBusy() ||
      !prompter().AskYesNo(kLogViewerCaption, session_->viewer.MakeFetchAllQuestion())) {
    return;
  }
  runDownloading([](LogViewerSession& session) { session.viewer.FetchAllDaysConfirmed(); });
}

void LogViewerWindow::search(const QString& keyword) {
  runDownloading(
      [keyword = ToGbk(keyword)](LogViewerSession& session) { session.viewer.Search(keyword); },
      true);
}

void LogViewerWindow::followPageLink(PageLink link) {
  runHereOrDefer([session = session_, link] { session->viewer.FollowPageLink(link); });
}

void LogViewerWindow::showEntryDetails(int row) {
  // Runs here rather than in a task, because the details prompter may be used on the window's
  // thread only.
  session_->viewer.ShowEntryDetails(row);
}

void LogViewerWindow::openLogFolder(int model_row) {
  const std::string selection = session_->viewer.GetFolderSelection(model_row);
  const std::optional<UserMessage> failure =
      ShowInExplorer(selection.empty() ? GetLogDir() : selection);
  if (failure) {
    prompter().ShowMessage(failure->caption, ToPromptIcon(failure->icon), failure->text);
  }
}

void LogViewerWindow::reloadDays() {
  runDownloading([](LogViewerSession& session) { session.viewer.Load(); });
}

void LogViewerWindow::addDayMenuEntries(QMenu& menu, int model_row) {
  menu.addAction(FromGbk("显示当天日志"), this, [this, model_row] { showDay(model_row); });
  menu.addAction(FromGbk("重新获取当天日志"), this, [this, model_row] { refetchDay(model_row); });
  menu.addAction(FromGbk("获取该服务器所有日志"), this, [this] { fetchAllDays(); });
}

QString LogViewerWindow::reloadEntryText() const {
  return FromGbk("刷新列表(&Reload)");
}

}  // namespace krv::gui
