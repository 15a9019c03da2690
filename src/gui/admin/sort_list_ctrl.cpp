/*
 * Sorts the administration lists by letting the sort rules choose the row order and having the
 * proxy only lay it out. SortRows asks SortListRows for the order of the model rows, turns it into
 * a rank for each model row, and lessThan compares those ranks, so the proxy's own sort reproduces
 * exactly that order. CSortListCtrl ties the header click to SortOrderState, applies the sort
 * again when the rows are replaced, and maps every row it reports back to the model.
 */
#include "gui/admin/sort_list_ctrl.h"

#include <QHeaderView>

#include "controls/sort_list_rules.h"

namespace krv::gui {

SortListProxy::SortListProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  // Sorting is started by the header click only; new rows keep the last order.
  setDynamicSortFilter(false);
}

void SortListProxy::SortRows(int column, bool ascending) {
  const auto* rows = static_cast<const SortListModel*>(sourceModel());
  // rank_ inverts the order: an order {2,0,1} (model row 2 first) gives rank_[2]=0, rank_[0]=1,
  // rank_[1]=2, that is {1,2,0}.
  const std::vector<int> order = SortListRows(
      rows->RowCount(),
      [rows, column](int row) { return std::string_view(rows->Cell(row, column)); }, ascending);
  rank_.assign(order.size(), 0);
  for (std::size_t place = 0; place < order.size(); ++place) {
    rank_[static_cast<std::size_t>(order[place])] = static_cast<int>(place);
  }
  // The rules' order already holds the direction: the proxy only lays it out.
  sort(column, Qt::AscendingOrder);
}

bool SortListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // rank_ is indexed by source row, so it must be built by SortRows for the current rows before
  // the proxy sorts.
  return rank_[static_cast<std::size_t>(left.row())] < rank_[static_cast<std::size_t>(right.row())];
}

CSortListCtrl::CSortListCtrl(QWidget* parent) : QTableView(parent) {
  proxy_.setSourceModel(&model_);
  setModel(&proxy_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSortIndicatorShown(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CSortListCtrl::SortByColumn);
}

void CSortListCtrl::SetColumns(const std::vector<Column>& columns) {
  std::vector<std::string> names;
  for (const Column& column : columns) names.push_back(column.name);
  model_.SetColumns(names);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const int width = columns[static_cast<std::size_t>(i)].width;
    // A hidden column still holds its cells in the model; only the view leaves it out.
    setColumnHidden(i, width == 0);
    if (width > 0) setColumnWidth(i, width);
  }
  // New columns drop the previous sort and its arrow, but whether sorting is allowed is kept.
  const bool allowed = order_.allowed();
  order_ = SortOrderState();
  order_.SetAllowed(allowed);
  horizontalHeader()->setSortIndicatorShown(false);
}

void CSortListCtrl::SetRows(std::vector<SortListModel::Row> rows) {
  model_.SetRows(std::move(rows));
  // rank_ is rebuilt for the new rows, in the column and direction already in force.
  if (order_.column() >= 0) proxy_.SortRows(order_.column(), order_.ascending());
}

void CSortListCtrl::SortByColumn(int column) {
  if (column < 0 || column >= model_.columnCount()) return;
  const std::optional<bool> ascending = order_.Click(column);
  // An empty answer from Click leaves both the order and the arrow as they were.
  if (!ascending) return;
  proxy_.SortRows(column, *ascending);
  // Qt draws the arrow on one section only, so the other columns lose theirs. Its header
  // points the arrow down for AscendingOrder; the list shows up for ascending.
  horizontalHeader()->setSortIndicator(
      column, order_.ArrowOf(column) == SortArrow::kUp ? Qt::DescendingOrder : Qt::AscendingOrder);
  horizontalHeader()->setSortIndicatorShown(true);
}

int CSortListCtrl::SelectedRow() const {
  const QModelIndexList chosen = selectionModel()->selectedRows();
  if (chosen.isEmpty()) return -1;
  // The proxy row is mapped back, so callers always get a model row whatever the sort.
  return proxy_.mapToSource(chosen.first()).row();
}

int CSortListCtrl::RowAtPosition(int view_row) const {
  if (view_row < 0 || view_row >= proxy_.rowCount()) return -1;
  // The position is taken in the sorted view and mapped back to the model row shown there.
  return proxy_.mapToSource(proxy_.index(view_row, 0)).row();
}

void CSortListCtrl::SelectRow(int model_row) {
  const QModelIndex shown = proxy_.mapFromSource(model_.index(model_row, 0));
  // A model row the proxy does not show gives an invalid index and selects nothing.
  if (shown.isValid()) selectRow(shown.row());
}

}  // namespace krv::gui
