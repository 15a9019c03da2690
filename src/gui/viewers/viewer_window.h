// What the log viewer and the message viewer windows share: the day list on the left,
// the entry list on the right, the keyword, the paging links, the status line and the
// progress of a download. The rules run on a worker, one command at a time; the window
// stays responsive meanwhile and hands what they show to its controls.
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "channel/cancel_token.h"
#include "gui/common/qt_prompter.h"
#include "gui/common/window_skin.h"
#include "viewers/viewer_layout.h"
#include "viewers/viewer_paging.h"
#include "viewers/viewer_view.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace krv::gui {

class LinkLabel;
class SortColorListView;

struct ViewerDayRow {
  QStringList cells;  // "ID", "时间", "路径"
  DayRowState state = DayRowState::Present;
};

class ViewerWindow : public SkinnedDialog {
  Q_OBJECT

 public:
  ~ViewerWindow() override;

  // What the rules show, on the window's thread (see QueuedViewerView).
  void setStatusText(const QString& text);
  void setTitleText(const QString& title);
  void setDayCountText(const QString& text);
  void setEntryCountText(const QString& text);
  void setDayRows(const QList<ViewerDayRow>& rows);
  void setDayRowState(int row, DayRowState state);
  void selectDayRow(int row);
  void setEntryRows(const QList<QStringList>& rows);
  void setPagingEnabled(bool enabled);
  void showDownloadProgress(std::uint64_t done, std::uint64_t total);

  // For tests and benchmarks: whether a command runs, and the controls.
  bool isBusy() const { return busy_; }
  SortColorListView* dayList() const { return day_list_; }
  QTableWidget* entryList() const { return entry_list_; }
  QLineEdit* keywordBox() const { return keyword_box_; }
  QLabel* statusLine() const { return status_line_; }
  QLabel* titleLabel() const { return title_label_; }
  QLabel* dayCountLabel() const { return day_count_label_; }
  QLabel* entryCountLabel() const { return entry_count_label_; }
  QProgressBar* downloadBar() const { return download_bar_; }
  QPushButton* cancelButton() const { return cancel_button_; }
  LinkLabel* pageLink(PageLink link) const;

 Q_SIGNALS:
  // A command of the rules has ended and none waits.
  void idle();

 protected:
  struct Columns {
    const ViewerColumn* entries;
    std::size_t entry_count;
    std::string_view day_heading;
    // The log viewer's "操作者" and "详细" follow the window width as the layout rule
    // says; otherwise "详细" takes what the window gives beyond its designed width.
    bool operator_and_detail_follow_width = true;
  };
  ViewerWindow(const Columns& columns, QWidget* parent);

  // A command of the rules on the worker, given the token of its exchanges: the cancel
  // button and the closing of the window cancel it.
  using Command = std::function<void(const std::shared_ptr<CancelToken>& cancel)>;
  // Runs a command of the rules on the worker. While one runs, a search or a page link
  // waits (the latest one only) and other commands are dropped.
  void runCommand(Command command);
  void deferCommand(Command command);
  // A command that reads only what the rules hold in memory (a page of the hits found
  // already) runs at once on the window's thread when no command runs; a round trip
  // through the worker would cost more than the command.
  void runHereOrDefer(std::function<void()> command);
  // The exchange and the download of the running command are to stop.
  void cancelDownload() { cancel_token_->Cancel(); }

  // The commands of the derived windows, called on the window's thread when idle.
  virtual void showDay(int model_row) = 0;
  virtual void search(const QString& keyword) = 0;
  virtual void followPageLink(PageLink link) = 0;
  virtual void showEntryDetails(int row) = 0;
  virtual void openLogFolder(int model_row) = 0;
  virtual void reloadDays() = 0;
  // Extra entries of the day list's menu, before "刷新列表" and "打开日志目录".
  virtual void addDayMenuEntries(class QMenu& menu, int model_row) = 0;
  virtual QString reloadEntryText() const = 0;

  // The row the rule's day index names, as the day list holds it.
  int dayRowCount() const;
  QWidget* topBand() const { return top_band_; }
  QtPrompter& prompter() { return prompter_; }

  void closeEvent(QCloseEvent* event) override;
  // Esc and the other ways a dialog ends without a close event.
  void done(int result) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void buildControls(const Columns& columns);
  void placeControls();
  static ViewerGeometry designedGeometry();
  void finishCommand();
  void stopCommands();
  void showDayMenu(const QPoint& position);
  void showEntryMenu(const QPoint& position);
  void toggleMaximized();

  QtPrompter prompter_{this};
  QWidget* top_band_ = nullptr;
  QLabel* title_label_ = nullptr;
  bool columns_follow_width_ = true;
  SortColorListView* day_list_ = nullptr;
  QTableWidget* entry_list_ = nullptr;
  QLineEdit* keyword_box_ = nullptr;
  QPushButton* search_button_ = nullptr;
  QLabel* keyword_label_ = nullptr;
  QLabel* status_line_ = nullptr;
  QLabel* day_count_label_ = nullptr;
  QLabel* entry_count_label_ = nullptr;
  QList<LinkLabel*> page_links_;
  QPushButton* close_button_ = nullptr;
  QPushButton* restore_button_ = nullptr;
  QPushButton* maximize_button_ = nullptr;
  QProgressBar* download_bar_ = nullptr;
  QPushButton* cancel_button_ = nullptr;

  QList<bool> entry_columns_right_;

  QFutureWatcher<void> watcher_;
  bool busy_ = false;
  bool closing_ = false;
  // A new one for each command; the worker holds its own copy.
  std::shared_ptr<CancelToken> cancel_token_ = CancelToken::Make();
  std::optional<Command> deferred_;
};

}  // namespace krv::gui
