/*
 * Builds and drives the window shared by the log and message viewers. The constructor builds the
 * controls from the derived window's Columns, and placeControls lays them out by the layout rule
 * on each resize and state change. User actions call the derived class's virtual commands, which
 * hand work to runCommand; the work runs on a QtConcurrent worker watched by watcher_, and
 * finishCommand, back on the window's thread, clears busy_ and starts the one deferred command or
 * emits idle. While busy_ is set, day clicks, entry double clicks and menus are ignored. Closing
 * cancels the running command's token and drops the deferred one.
 */
#include "gui/viewers/viewer_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"
#include "gui/common/link_label.h"
#include "gui/viewers/sort_color_list.h"

namespace krv::gui {
namespace {

QColor ToColour(DayRowState state) {
  // Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
  const std::uint32_t colour = GetDayRowColour(state);  // 0x00BBGGRR
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// These entry columns are resized by placeControls when columns_follow_width_ is set.
constexpr int kOperatorColumn = 4;  // "操作者"
constexpr int kDetailColumn = 5;    // "详细"

// pageLink looks up a link by the enum's numeric value, so this order must match PageLink's values
// and the texts below must stay parallel to it.
constexpr PageLink kPageLinks[] = {PageLink::First, PageLink::Previous, PageLink::Next,
                                   PageLink::Last};
constexpr std::string_view kPageLinkTexts[] = {"首页", "前一页", "后一页", "尾页"};

QPushButton* MakeWindowButton(std::string_view text, std::string_view tooltip, QWidget* parent) {
  auto* button = new QPushButton(FromGbk(text), parent);
  // Escaped so the tooltip is shown as plain text even if it looks like markup.
  button->setToolTip(FromGbk(tooltip).toHtmlEscaped());
  // NoFocus keeps keyboard focus in the lists or the keyword box when a window button is clicked.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

ViewerWindow::ViewerWindow(const Columns& columns, QWidget* parent) : SkinnedDialog(parent) {
  // Closing deletes the window, which is why closeEvent first cancels the running command and
  // drops the deferred one.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(true);
  setFont(DialogFont());
  buildControls(columns);
  // finished is delivered on the window's thread, so finishCommand, and any deferred command it
  // starts, begin there.
  connect(&watcher_, &QFutureWatcher<void>::finished, this, &ViewerWindow::finishCommand);
  setTitleText(FromGbk(MakeViewerTitle({})));
  resize(1000, 620);
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::buildControls(const Columns& columns) {
  top_band_ = new QWidget(this);
  // The window has no caption: the title stands in its top band.
  title_label_ = new QLabel(top_band_);
  title_label_->setTextFormat(Qt::PlainText);
  title_label_->setFont(DialogBoldFont());
  title_label_->setGeometry(10, 10, 600, 18);
  // placeControls sets the operator and detail widths only when this is true.
  columns_follow_width_ = columns.operator_and_detail_follow_width;

  day_list_ = new SortColorListView(this);
  day_list_->setHeading(columns.day_heading);
  const QFont list_font(FromGbk("宋体"), 9);
  day_list_->setFont(list_font);
  day_list_->verticalHeader()->setDefaultSectionSize(18);
  day_list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(day_list_, &QTableView::clicked, this, [this](const QModelIndex& index) {
    // The clicked row is a shown (sorted) row; modelRow turns it into the model row the derived
    // window expects. Clicks while a command runs are dropped, not queued.
    if (!busy_) showDay(day_list_->modelRow(index.row()));
  });
  connect(day_list_, &QWidget::customContextMenuRequested, this, &ViewerWindow::showDayMenu);

  entry_list_ = new QTableWidget(0, static_cast<int>(columns.entry_count), this);
  QStringList names;
  for (std::size_t i = 0; i < columns.entry_count; ++i) {
    names.append(FromGbk(columns.entries[i].name));
  }
  entry_list_->setHorizontalHeaderLabels(names);
  for (std::size_t i = 0; i < columns.entry_count; ++i) {
    entry_list_->setColumnWidth(static_cast<int>(i), columns.entries[i].width);
  }
  entry_list_->setFont(list_font);
  // When the two columns do not follow the width, the last column stretches to take the extra
  // width instead.
  entry_list_->horizontalHeader()->setStretchLastSection(!columns.operator_and_detail_follow_width);
  entry_list_->verticalHeader()->hide();
  entry_list_->verticalHeader()->setDefaultSectionSize(18);
  entry_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  entry_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  entry_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  entry_list_->setWordWrap(false);
  entry_list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(entry_list_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (!busy_) showEntryDetails(row);
  });
  connect(entry_list_, &QWidget::customContextMenuRequested, this, &ViewerWindow::showEntryMenu);
  // One flag per entry column; setEntryRows reads it when it creates a cell, and value() gives
  // false for a missing column.
  entry_columns_right_.clear();
  for (std::size_t i = 0; i < columns.entry_count; ++i) {
    entry_columns_right_.append(columns.entries[i].right_aligned);
  }

  keyword_label_ = new QLabel(FromGbk("关键词"), this);
  keyword_box_ = new QLineEdit(this);
  search_button_ = new QPushButton(FromGbk("检索"), this);
  // Every keystroke calls search; the derived window decides whether it runs now or waits.
  connect(keyword_box_, &QLineEdit::textChanged, this,
          [this](const QString& text) { search(text); });
  connect(search_button_, &QPushButton::clicked, this, [this] { search(keyword_box_->text()); });

  status_line_ = new QLabel(this);
  status_line_->setTextFormat(Qt::PlainText);
  day_count_label_ = new QLabel(FromGbk("日期："), this);
  day_count_label_->setTextFormat(Qt::PlainText);
  entry_count_label_ = new QLabel(this);
  entry_count_label_->setTextFormat(Qt::PlainText);

  for (std::size_t i = 0; i < std::size(kPageLinks); ++i) {
    auto* link = new LinkLabel(FromGbk(kPageLinkTexts[i]), this);
    const PageLink which = kPageLinks[i];
    // which is captured by value, so each link calls followPageLink with its own PageLink.
    connect(link, &LinkLabel::clicked, this, [this, which] { followPageLink(which); });
    page_links_.append(link);
  }

  close_button_ = MakeWindowButton("X", "关闭窗口", this);
  restore_button_ = MakeWindowButton("=", "还原窗口大小", this);
  maximize_button_ = MakeWindowButton("口", "最大化窗口", this);
  connect(close_button_, &QPushButton::clicked, this, &QWidget::close);
  connect(restore_button_, &QPushButton::clicked, this, &QWidget::showNormal);
  connect(maximize_button_, &QPushButton::clicked, this, &QWidget::showMaximized);

  download_bar_ = new QProgressBar(this);
  download_bar_->setTextVisible(true);
  download_bar_->hide();
  cancel_button_ = new QPushButton(FromGbk("取消下载"), this);
  cancel_button_->hide();
  connect(cancel_button_, &QPushButton::clicked, this, [this] {
    // Cancels only the current command's token; the button stays disabled until runCommand enables
    // it for the next command.
    cancelDownload();
    cancel_button_->setEnabled(false);
  });
}

LinkLabel* ViewerWindow::pageLink(PageLink link) const {
  return page_links_.at(static_cast<qsizetype>(link));
}

// The window as designed; the layout rule moves and stretches from here.
ViewerGeometry ViewerWindow::designedGeometry() {
  ViewerGeometry designed;
  // The entry list starts at x 186, 8 pixels past the day list's right edge (8 + 170).
  designed.day_list = {8, 88, 170, 0};
  designed.entry_list = {186, 88, 0, 0};
  designed.status_line = {8, 0, 340, 0};
  designed.keyword_label = {356, 0, 44, 0};
  designed.keyword_box = {402, 0, 170, 0};
  designed.search_button = {578, 0, 50, 0};
  for (int i = 0; i < 4; ++i) {
    // The links step 52 pixels, to 640, 692, 744 and 796, each 48 wide, leaving 4 pixels between
    // them.
    designed.paging_links[static_cast<std::size_t>(i)] = {640 + 52 * i, 0, 48, 0};
  }
  return designed;
}

void ViewerWindow::placeControls() {
  const int w = width();
  const int h = height();
  const std::optional<ViewerGeometry> geometry =
      LayOutViewer(designedGeometry(), w, h,
                   isMinimized()   ? ViewerWindowState::kMinimized
                   : isMaximized() ? ViewerWindowState::kMaximized
                                   : ViewerWindowState::kNormal);
  // When LayOutViewer gives no geometry, every control keeps its current place.
  if (!geometry) {
    return;
  }
  const auto place = [](QWidget* widget, const LayoutRect& rect) {
    widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
  };
  // The top band spans the full width at a fixed height of 36 and holds the title.
  top_band_->setGeometry(0, 0, w, 36);
  place(close_button_, geometry->close_button);
  place(maximize_button_, geometry->maximize_button);
  place(restore_button_, geometry->restore_button);
  maximize_button_->setVisible(geometry->maximize_visible);
  restore_button_->setVisible(geometry->restore_visible);
  place(day_list_, geometry->day_list);
  place(entry_list_, geometry->entry_list);
  place(status_line_, geometry->status_line);
  place(keyword_label_, geometry->keyword_label);
  place(keyword_box_, geometry->keyword_box);
  place(search_button_, geometry->search_button);
  for (qsizetype i = 0; i < page_links_.size(); ++i) {
    place(page_links_[i], geometry->paging_links[static_cast<std::size_t>(i)]);
  }
  if (columns_follow_width_) {
    entry_list_->setColumnWidth(kOperatorColumn, geometry->entry_columns.operator_width);
    entry_list_->setColumnWidth(kDetailColumn, geometry->entry_columns.detail_width);
  }

  // Beside the lists: the two counts above them and the download's progress.
  day_count_label_->setGeometry(8, 70, 170, 16);
  // The width is the window width less 196 (186 on the left, 10 on the right) and never negative:
  // at w = 150 it is 0.
  entry_count_label_->setGeometry(186, 70, std::max(0, w - 196), 16);
  // The bar sits 480 pixels from the right edge but never left of x 520: at w = 1000 it starts at
  // 520, at w = 1400 at 920, and the cancel button follows 6 pixels after its 300-pixel width.
  const int bar_x = std::max(520, w - 480);
  download_bar_->setGeometry(bar_x, 42, 300, 22);
  cancel_button_->setGeometry(bar_x + 306, 42, 80, 22);
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
  SkinnedDialog::resizeEvent(event);
  // Placed after the base handler, so width() and height() already give the new size.
  placeControls();
}

void ViewerWindow::changeEvent(QEvent* event) {
  SkinnedDialog::changeEvent(event);
  // Laid out again on state changes because LayOutViewer takes the minimized or maximized state,
  // which decides the maximize and restore buttons.
  if (event->type() == QEvent::WindowStateChange) {
    placeControls();
  }
}

void ViewerWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  SkinnedDialog::mouseDoubleClickEvent(event);
  // A double click on the dialog's own area, such as the top band, toggles maximized as a caption
  // would.
  toggleMaximized();
}

void ViewerWindow::toggleMaximized() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}

void ViewerWindow::setStatusText(const QString& text) {
  status_line_->setText(text);
}

void ViewerWindow::setTitleText(const QString& title) {
  // The window title and the top band's label show the same text, since the window has no caption.
  setWindowTitle(title);
  title_label_->setText(title);
}

void ViewerWindow::setDayCountText(const QString& text) {
  day_count_label_->setText(text);
}

void ViewerWindow::setEntryCountText(const QString& text) {
  entry_count_label_->setText(text);
}

void ViewerWindow::setDayRows(const QList<ViewerDayRow>& rows) {
  ColorListModel& model = day_list_->rows();
  // The whole list is rebuilt: setColours before each addRow gives that row the colour of its
  // state, and resort then restores the user's chosen order.
  model.clearRows();
  for (const ViewerDayRow& row : rows) {
    model.setColours(Qt::black, ToColour(row.state));
    model.addRow(row.cells);
  }
  day_list_->resort();
}

void ViewerWindow::setDayRowState(int row, DayRowState state) {
  // row is a model row, so the colour follows the day even while the list is sorted.
  day_list_->rows().setRowColours(row, Qt::black, ToColour(state));
}

void ViewerWindow::selectDayRow(int row) {
  day_list_->selectModelRow(row);
}

// Paging replaces 30 rows at a time: the cells are kept and only their texts change.
void ViewerWindow::setEntryRows(const QList<QStringList>& rows) {
  // Rows beyond the new count are removed and kept rows reuse their items; value(column) gives
  // empty text when a row has fewer cells than columns.
  entry_list_->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < rows.size(); ++row) {
    for (int column = 0; column < entry_list_->columnCount(); ++column) {
      const QString text = rows[row].value(column);
      QTableWidgetItem* item = entry_list_->item(row, column);
      if (item == nullptr) {
        item = new QTableWidgetItem(text);
        if (entry_columns_right_.value(column)) {
          item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        entry_list_->setItem(row, column, item);
      } else if (item->text() != text) {
        item->setText(text);
      }
    }
  }
}

void ViewerWindow::setPagingEnabled(bool enabled) {
  for (LinkLabel* link : page_links_) {
    link->setEnabled(enabled);
  }
}

void ViewerWindow::showDownloadProgress(std::uint64_t done, std::uint64_t total) {
  // A progress report that arrives after the command finished is ignored, so it cannot show the
  // bar again after finishCommand hid it.
  if (!busy_) {
    return;
  }
  download_bar_->show();
  cancel_button_->show();
  if (total == 0) {
    // A range of 0 to 0 makes the bar a busy indicator with no value.
    download_bar_->setRange(0, 0);  // the server has not answered yet
    download_bar_->setFormat(FromGbk("正在下载..."));
    return;
  }
  download_bar_->setRange(0, 1000);
  // The value is in thousandths so it fits the bar's int range: 512 of 2048 bytes gives 250.
  download_bar_->setValue(static_cast<int>(done * 1000 / total));
  download_bar_->setFormat(FromGbk("%1 / %2 字节").arg(done).arg(total));
}

void ViewerWindow::runCommand(Command command) {
  // A command asked for while one runs is dropped here; only deferCommand and runHereOrDefer keep
  // one for later.
  if (busy_) {
    return;
  }
  if (closing_) {
    return;
  }
  busy_ = true;
  // A cancel of the command before must not reach this one.
  cancel_token_ = CancelToken::Make();
  cancel_button_->setEnabled(true);
  // The lambda holds its own shared copy of the token, so the worker's token stays valid after the
  // window replaces it.
  watcher_.setFuture(QtConcurrent::run(
      [command = std::move(command), cancel = cancel_token_] { command(cancel); }));
}

void ViewerWindow::deferCommand(Command command) {
  if (busy_) {
    // A later deferral replaces an earlier one, so only the latest search or page link waits.
    deferred_ = std::move(command);
  } else {
    runCommand(std::move(command));
  }
}

void ViewerWindow::runHereOrDefer(std::function<void()> command) {
  if (busy_) {
    // Wrapped as a Command so finishCommand can start it like any other; it then runs on the
    // worker and ignores the token.
    deferred_ = [command = std::move(command)](const std::shared_ptr<CancelToken>&) { command(); };
  } else if (!closing_) {
    // Runs synchronously on the window's thread; once closing has begun, nothing runs.
    command();
  }
}

void ViewerWindow::finishCommand() {
  // Cleared before the deferred command starts so runCommand accepts it.
  busy_ = false;
  download_bar_->hide();
  cancel_button_->hide();
  if (deferred_) {
    Command next = std::move(*deferred_);
    deferred_.reset();
    runCommand(std::move(next));
    return;
  }
  // Emitted only when nothing waits, so a listener sees the state the last command left.
  Q_EMIT idle();
}

// An exchange still running ends at once and a download leaves no cache file behind; the
// worker ends on its own, the window does not wait for it.
void ViewerWindow::stopCommands() {
  // Set first so runCommand and runHereOrDefer refuse anything asked for from now on, including a
  // deferred command reaching a later finishCommand.
  closing_ = true;
  cancelDownload();
  deferred_.reset();
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  stopCommands();
  SkinnedDialog::closeEvent(event);
}

void ViewerWindow::done(int result) {
  // Esc and other ends without a close event still stop the commands.
  stopCommands();
  SkinnedDialog::done(result);
}

void ViewerWindow::showDayMenu(const QPoint& position) {
  if (busy_) {
    return;
  }
  const QModelIndex index = day_list_->indexAt(position);
  // -1 when the click hits no row; the derived entries and openLogFolder then get -1.
  const int model_row = index.isValid() ? day_list_->modelRow(index.row()) : -1;
  QMenu menu(this);
  addDayMenuEntries(menu, model_row);
  menu.addAction(reloadEntryText(), this, [this] { reloadDays(); });
  menu.addAction(FromGbk("打开日志目录"), this, [this, model_row] { openLogFolder(model_row); });
  menu.exec(day_list_->viewport()->mapToGlobal(position));
}

void ViewerWindow::showEntryMenu(const QPoint& position) {
  const QModelIndex index = entry_list_->indexAt(position);
  // The entry menu opens only on a row, and not while a command runs.
  if (busy_ || !index.isValid()) {
    return;
  }
  const int row = index.row();
  QMenu menu(this);
  menu.addAction(FromGbk("日志详细"), this, [this, row] { showEntryDetails(row); });
  menu.exec(entry_list_->viewport()->mapToGlobal(position));
}

int ViewerWindow::dayRowCount() const {
  // The model's row count, which sorting does not change.
  return day_list_->rows().rowCount();
}

}  // namespace krv::gui
