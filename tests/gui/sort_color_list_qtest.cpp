// The coloured sortable list of the viewers' days: columns from a heading text, a text
// and a background colour per cell that travel with their row, and header clicks that
// sort integers, DD/MM/YYYY dates and texts, first ascending, then reversed.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QtTest>

#include "gui/common/gbk_text.h"
#include "gui/viewers/sort_color_list.h"

namespace krv::gui {

class SortColorListTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void headingTextMakesTheColumns() {
    SortColorListView list;
    list.setHeading("ID,28;时间,120;路径,0;尾");
    QCOMPARE(list.rows().columnCount(), 3);
    QCOMPARE(list.rows().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
             FromGbk("时间"));
    QCOMPARE(list.columnWidth(1), 120);
    QVERIFY(list.isColumnHidden(2));
  }

  void headerClicksSortEachKindAndKeepTheColours() {
    SortColorListView list;
    QAbstractItemModelTester tester(list.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setHeading("ID,28;日期,120;名称,80");
    ColorListModel& rows = list.rows();
    const QColor grey(0xE6, 0xE6, 0xE6);
    const QStringList texts[] = {
        {QStringLiteral("10"), QStringLiteral("31/01/2024"), QStringLiteral("b")},
        {QStringLiteral("9"), QStringLiteral("01/02/2024"), QStringLiteral("B")},
        {QStringLiteral("100"), QStringLiteral("15/12/2023"), QStringLiteral("a")},
    };
    for (int i = 0; i < 3; ++i) {
      rows.setColours(Qt::black, i == 1 ? grey : QColor(Qt::white));
      rows.addRow(texts[i]);
    }
    const struct {
      int column;
      QStringList shown_ids;
      bool ascending;
    } clicks[] = {
        {0, {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}, true},
        {0, {QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9")}, false},
        // February after January, both after December of the year before.
        {1, {QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9")}, true},
        {2, {QStringLiteral("100"), QStringLiteral("10"), QStringLiteral("9")}, true},
        {2, {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100")}, false},
    };
    for (const auto& click : clicks) {
      list.horizontalHeader()->sectionClicked(click.column);
      QStringList shown;
      for (int row = 0; row < 3; ++row) {
        shown.append(list.model()->index(row, 0).data().toString());
      }
      QCOMPARE(shown, click.shown_ids);
      QCOMPARE(list.sortOrder().ascending(), click.ascending);
      QCOMPARE(list.horizontalHeader()->sortIndicatorSection(), click.column);
      QCOMPARE(list.horizontalHeader()->sortIndicatorOrder(),
               click.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
      // The grey row is the one with ID 9, wherever it is shown.
      const int grey_row = static_cast<int>(shown.indexOf(QStringLiteral("9")));
      QCOMPARE(list.model()->index(grey_row, 2).data(Qt::BackgroundRole).value<QColor>(), grey);
      QCOMPARE(list.modelRow(grey_row), 1);
    }
    rows.setRowColours(1, Qt::black, QColor(0xB4, 0x78, 0x28));
    QCOMPARE(rows.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xB4, 0x78, 0x28));
  }
};

}  // namespace krv::gui

QTEST_MAIN(krv::gui::SortColorListTest)
#include "sort_color_list_qtest.moc"
