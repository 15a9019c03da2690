/*
 * Builds the splash as a fixed 400×250 widget. Three white plain-text labels are placed by
 * absolute geometry, over a gradient and an icon that paintEvent draws. Constructing the splash
 * also creates the log folder.
 */
#include "gui/monitor/start_splash.h"

#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "foundation/files.h"
#include "gui/common/dialog_fonts.h"
#include "gui/common/gbk_text.h"
#include "gui/common/window_skin.h"
#include "monitor/main_window_rules.h"
#include "storage/local_logs.h"

namespace krv::gui {
namespace {

constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 250;

QLabel* MakeWhiteLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Plain text means the title and version are never interpreted as markup; the transparent
  // background lets the painted gradient show through.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return label;
}

}  // namespace

StartSplash::StartSplash(QWidget* parent) : QWidget(parent) {
  ApplyWindowSkin(this, Qt::SplashScreen);
  setFixedSize(kSplashWidth, kSplashHeight);
  setWindowTitle(FromGbk("Korvan·Tesmo【企业版】"));
  setWindowIcon(QIcon(QStringLiteral(":/krv/krvsafe.svg")));
  QFont title_font = DialogBoldFont();
  title_font.setPointSizeF(16.0);
  QLabel* title = MakeWhiteLabel(FromGbk("Korvan·Tesmo【企业版】"), title_font, this);
  title->setGeometry(120, 80, 270, 36);
  // The object name lets the version label be found by name, for example with findChild.
  QLabel* version = MakeWhiteLabel(FromGbk(MakeVersionLabel()), DialogFont(), this);
  version->setObjectName(QStringLiteral("versionLabel"));
  version->setGeometry(120, 118, 200, 20);
  QLabel* starting = MakeWhiteLabel(FromGbk("启动中..."), DialogFont(), this);
  starting->setGeometry(20, 220, 200, 20);
  CreateFolder(GetLogDir());
}

void StartSplash::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // The vertical gradient runs from the widget's top edge to its bottom edge, lighter above.
  QLinearGradient face(0, 0, 0, height());
  face.setColorAt(0.0, QColor(60, 86, 110));
  face.setColorAt(1.0, QColor(30, 44, 58));
  painter.fillRect(rect(), face);
  // The icon is drawn at x=36 with a size of 72×72, so it ends at x=108, left of the title labels
  // that start at x=120.
  QIcon(QStringLiteral(":/krv/krvsafe.svg")).paint(&painter, QRect(36, 72, 72, 72));
}

}  // namespace krv::gui
