/*
 * Sorts the viewers' day list by a clicked column. SortColorListView owns a ColorListModel, a
 * SortColorProxyModel over it and a SortOrderState. A header click updates the order, resort shows
 * the arrow and asks the proxy to sort, and the proxy builds one key per row of that column before
 * Qt's sort compares them. Because dynamic sorting is off, replaced rows stay in model order until
 * resort runs. The row methods translate between shown rows and model rows.
 */
#include "gui/viewers/sort_color_list.h"

#include <QHeaderView>

#include "controls/heading_text.h"
#include "gui/common/gbk_text.h"

namespace krv::gui {

void SortColorProxyModel::sort(int column, Qt::SortOrder order) {
  // keys_[i] belongs to model row i, the index lessThan looks up; clearing first means a null
  // model or a negative column leaves no stale keys, and lessThan then returns false for every
  // pair.
  keys_.clear();
  const QAbstractItemModel* rows = sourceModel();
  if (rows != nullptr && column >= 0) {
    keys_.reserve(static_cast<std::size_t>(rows->rowCount()));
    for (int row = 0; row < rows->rowCount(); ++row) {
      // The cell text is turned back into GBK, which is what MakeColorSortKey takes.
      keys_.push_back(MakeColorSortKey(ToGbk(rows->index(row, column).data().toString())));
    }
  }
  QSortFilterProxyModel::sort(column, order);
}

// A descending sort calls this with the operands swapped, as the list's own sort does.
bool SortColorProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto l = static_cast<std::size_t>(left.row());
  const auto r = static_cast<std::size_t>(right.row());
  // A row without a key compares as not less either way, so the sort treats it as equal to its
  // neighbours.
  if (l >= keys_.size() || r >= keys_.size()) {
    return false;
  }
  return CompareColorSortKeys(keys_[l], keys_[r]) < 0;
}

SortColorListView::SortColorListView(QWidget* parent) : QTableView(parent) {
  proxy_.setDynamicSortFilter(false);  // the keys are made per sort; resort() redoes it
  proxy_.setSourceModel(&model_);
  setModel(&proxy_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(true);
  // The arrow stays hidden until the first sort; resort shows it.
  horizontalHeader()->setSortIndicatorShown(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SortColorListView::sortByHeader);
}

void SortColorListView::setHeading(std::string_view heading) {
  QList<ColorListColumn> columns;
  for (const HeadingColumn& column : ParseHeadingText(heading)) {
    columns.append({FromGbk(column.name), column.width});
  }
  model_.setColumns(columns);
  for (int column = 0; column < columns.size(); ++column) {
    // A heading width of 0, such as "路径,0", hides the column while the model keeps its cells.
    setColumnHidden(column, columns[column].width == 0);
    setColumnWidth(column, columns[column].width);
  }
}

void SortColorListView::sortByHeader(int column) {
  if (column < 0 || column >= model_.columnCount()) {
    return;
  }
  if (!order_.Click(column)) {
    return;
  }
  resort();
}

void SortColorListView::resort() {
  // Before any header click there is no sort column, so the rows stay in the order they were
  // added.
  if (order_.column() < 0) {
    return;
  }
  const Qt::SortOrder order = order_.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder;
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(order_.column(), order);
  proxy_.sort(order_.column(), order);
}

int SortColorListView::modelRow(int shown_row) const {
  // An out-of-range shown_row gives an invalid proxy index, which maps to an invalid source index
  // with row -1.
  return proxy_.mapToSource(proxy_.index(shown_row, 0)).row();
}

int SortColorListView::selectedModelRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  // Selection is single-row, so the front entry is the only one; -1 means nothing is selected.
  return rows.isEmpty() ? -1 : proxy_.mapToSource(rows.front()).row();
}

void SortColorListView::selectModelRow(int model_row) {
  const QModelIndex shown = proxy_.mapFromSource(model_.index(model_row, 0));
  // An out-of-range model_row maps to an invalid index, so nothing is selected or scrolled.
  if (!shown.isValid()) {
    return;
  }
  selectRow(shown.row());
  scrollTo(shown);
}

}  // namespace krv::gui
