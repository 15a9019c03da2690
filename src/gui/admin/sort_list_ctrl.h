// The sortable list of the administration windows: grid lines, whole-row selection, a
// header click sorts by that column (numbers or texts, as the sort rules decide) and the
// header shows the direction. Rows stay in the model in the order the rules know; the
// view sorts through a proxy, and every row it hands back is the model's row.
#pragma once

#include <QSortFilterProxyModel>
#include <QTableView>
#include <optional>
#include <string>
#include <vector>

#include "controls/sort_order.h"
#include "gui/admin/sort_list_model.h"

namespace krv::gui {

// Shows the rows in the order the sort rules give for one column and direction; the
// proxy's own mapping hands every row back as the model's row.
class SortListProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit SortListProxy(QObject* parent = nullptr);

  void SortRows(int column, bool ascending);

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  std::vector<int> rank_;  // by model row: its place in the rules' order
};

class CSortListCtrl : public QTableView {
  Q_OBJECT

 public:
  struct Column {
    std::string name;  // GBK
    int width;         // pixels; 0 hides the column
  };

  explicit CSortListCtrl(QWidget* parent = nullptr);

  void SetColumns(const std::vector<Column>& columns);
  // Replaces the rows; a sort in force is applied to the new rows too.
  void SetRows(std::vector<SortListModel::Row> rows);
  SortListModel& rows() { return model_; }
  const SortListModel& rows() const { return model_; }

  // A header click does this: the first click on a column sorts it ascending, each
  // further click reverses the order; the header's arrow shows the direction.
  void SortByColumn(int column);
  bool sorting_allowed() const { return order_.allowed(); }
  void SetSortingAllowed(bool allowed) { order_.SetAllowed(allowed); }
  const SortOrderState& sort_order() const { return order_; }

  // The model row of the selected row, -1 when none is selected.
  int SelectedRow() const;
  // The model row shown at a view position (0 = top), -1 past the end.
  int RowAtPosition(int view_row) const;
  // Selects the row the model holds at model_row.
  void SelectRow(int model_row);

 private:
  SortListModel model_;
  SortListProxy proxy_;
  SortOrderState order_;
};

}  // namespace krv::gui
