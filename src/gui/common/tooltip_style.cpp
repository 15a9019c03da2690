/*
 * Sets one tooltip look for the whole application. A proxy style shortens the wake-up delay, and
 * an appended application style sheet colours the tooltip and limits its width. An
 * application-wide event filter shows each widget's tooltip itself, as escaped text with a fixed
 * display time.
 */
#include "gui/common/tooltip_style.h"

#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace krv::gui {
namespace {

constexpr int kWakeUpDelayMs = 100;
constexpr int kVisibleMs = 30000;

class TooltipTimingStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // Only the wake-up delay changes; every other hint comes from the wrapped style.
    if (hint == SH_ToolTip_WakeUpDelay) {
      return kWakeUpDelayMs;
    }
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// Shows every widget's tooltip itself, as escaped text and for the full 30 s.
class TooltipFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) {
      return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    const QString tip = widget->toolTip();
    // An empty tip is passed on untouched, so the default tooltip handling still runs.
    if (tip.isEmpty()) {
      return false;
    }
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), MakeTooltipMarkup(tip), widget, QRect(), kVisibleMs);
    // Returning true keeps the widget's own handler from showing the unescaped tip a second time.
    return true;
  }
};

}  // namespace

QString MakeTooltipMarkup(const QString& plain_text) {
  // Rich text wraps at the label's maximum width; the escaping keeps the text plain.
  return QStringLiteral("<p style='white-space:pre-wrap'>") + plain_text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

void InstallTooltipStyle(QApplication& app) {
  app.setStyle(new TooltipTimingStyle);
  app.setStyleSheet(app.styleSheet() +
                    QStringLiteral("QToolTip { color: rgb(0,0,100); background-color: white; "
                                   "border: 1px solid rgb(0,0,100); max-width: 360px; }"));
  app.installEventFilter(new TooltipFilter(&app));
}

}  // namespace krv::gui
