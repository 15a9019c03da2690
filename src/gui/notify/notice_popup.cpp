/*
 * Drives the pop-up with two timers. ShowNotices rebuilds the labels, parks the window just past
 * the bottom-right of the primary screen's work area, and starts slide_timer_. Each tick of that
 * timer advances step_ by one and lets PopupSlideFrame place the window, until kPopupSlideSteps is
 * reached. Each placement calls Touch, which restarts the single-shot close_timer_, so the pop-up
 * hides kPopupCloseMs after its last move. Lines are placed by PopupLineRect and the buttons at
 * fixed spots in the full-size frame; paintEvent draws the bands and the title.
 */
#include "gui/notify/notice_popup.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "gui/common/gbk_text.h"
#include "gui/common/tooltip_style.h"
#include "gui/common/window_skin.h"
#include "monitor/popup_lines.h"

namespace krv::gui {
namespace {

constexpr int kTopBand = 33;
constexpr int kBottomBand = 25;
const QColor kTopBandColour{89, 104, 116};
constexpr int kLineFontPixels = 12;

ScreenRect ToScreenRect(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QRect ToQRect(const ScreenRect& rect) {
  return {rect.left, rect.top, rect.width, rect.height};
}

}  // namespace

NoticePopup::NoticePopup(QWidget* parent) : QWidget(parent) {
  ApplyWindowSkin(this, Qt::Tool);
  // Staying on top without accepting focus, together with WA_ShowWithoutActivating and NoFocus on
  // the widget and its buttons, means showing the pop-up leaves the keyboard where it was.
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(FromGbk("Korvan·Tesmo 消息通知"));
  resize(kFullWidth, kFullHeight);

  more_ = new QPushButton(FromGbk("更多>>"), this);
  more_->setFocusPolicy(Qt::NoFocus);
  more_->setFlat(true);
  more_->setCursor(Qt::PointingHandCursor);
  connect(more_, &QPushButton::clicked, this, &NoticePopup::moreRequested);

  close_ = new QPushButton(QStringLiteral("X"), this);
  close_->setFocusPolicy(Qt::NoFocus);
  close_->setFlat(true);
  close_->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: bold; }"));
  // The close button only hides the pop-up; the labels and timers remain for the next ShowNotices.
  connect(close_, &QPushButton::clicked, this, &QWidget::hide);

  slide_timer_.setInterval(kPopupSlideStepMs);
  connect(&slide_timer_, &QTimer::timeout, this, &NoticePopup::SlideStep);
  close_timer_.setSingleShot(true);
  close_timer_.setInterval(kPopupCloseMs);
  // The close timer is single-shot and restarted by Touch, so it fires once, kPopupCloseMs after
  // the last change.
  connect(&close_timer_, &QTimer::timeout, this, &QWidget::hide);
}

void NoticePopup::ShowNotices(const TextList& notices) {
  // A showing still on screen is hidden and its slide stopped, so the new showing starts again
  // from step 0 rather than continuing midway.
  if (isVisible()) hide();
  slide_timer_.stop();
  Fill(notices);
  step_ = 0;
  // Out of sight until the first step places it.
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // Placing x and y one past the work area's right and bottom edges keeps the frame off screen.
  // The height is one step's height, not the full height.
  setGeometry(work.right() + 1, work.bottom() + 1, kFullWidth, step_height_);
  show();
  Touch();
  slide_timer_.start();
}

void NoticePopup::Fill(const TextList& notices) {
  // The old labels are deleted before new ones are made, so repeated showings do not pile up
  // lines.
  for (QLabel* line : lines_) delete line;
  lines_.clear();
  QFont font(FromGbk("宋体"));
  font.setPixelSize(kLineFontPixels);
  font.setWeight(QFont::Normal);
  for (const PopupLine& line : MakePopupLines(notices)) {
    auto* label = new QLabel(FromGbk(line.text), this);
    // Server text: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel { color: black; background: transparent; }"));
    label->setToolTip(MakeTooltipMarkup(FromGbk(line.tooltip)));
    // A child created after its parent has been shown stays hidden unless it is shown explicitly.
    label->show();
    lines_.push_back(label);
  }
  LayOut();
}

void NoticePopup::SlideStep() {
  ++step_;
  const ScreenRect work = ToScreenRect(QGuiApplication::primaryScreen()->availableGeometry());
  setGeometry(ToQRect(PopupSlideFrame(work, kFullWidth, step_height_, step_)));
  Touch();
  // After the last step the slide ends and step_ is reset. more_ sits at the bottom of the full
  // frame, the part seen last, so it is repainted once the frame is complete.
  if (step_ >= kPopupSlideSteps) {
    step_ = 0;
    slide_timer_.stop();
    more_->update();
  }
}

void NoticePopup::Touch() {
  close_timer_.start();
}

void NoticePopup::LayOut() {
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    // Line k is placed by its index alone; for example, the third label uses PopupLineRect(2,
    // 420).
    lines_[k]->setGeometry(ToQRect(PopupLineRect(static_cast<int>(k), kFullWidth)));
  }
  // The buttons keep their place in the full-size pop-up; while it slides only its top
  // part is seen.
  close_->setGeometry(kFullWidth - 28, 5, 22, 22);
  // With a full height of 170 and a bottom band of 25, more_ sits at y=147, measures 62×21, and
  // starts 70 pixels from the right edge.
  more_->setGeometry(kFullWidth - 70, kFullHeight - kBottomBand + 2, 62, kBottomBand - 4);
}

void NoticePopup::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Lines and buttons are re-laid after every resize, including each slide step's setGeometry.
  LayOut();
}

void NoticePopup::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // The whole full-size face is painted even while only its top part is visible.
  painter.fillRect(0, 0, kFullWidth, kFullHeight, Qt::white);
  painter.fillRect(0, 0, kFullWidth, kTopBand, kTopBandColour);
  painter.fillRect(0, kFullHeight - kBottomBand, kFullWidth, kBottomBand, kWindowBackground);
  QFont title = painter.font();
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRect(12, 0, kFullWidth - 40, kTopBand), Qt::AlignVCenter | Qt::AlignLeft,
                   FromGbk("Korvan·Tesmo 新消息"));
}

}  // namespace krv::gui
