// The coloured list of the viewers' days: a table over a ColorListModel that sorts its
// rows when a column header is clicked (integers, DD/MM/YYYY dates, texts) and shows the
// sort arrow in the header.
#pragma once

#include <QSortFilterProxyModel>
#include <QTableView>
#include <string_view>
#include <vector>

#include "controls/sort_color_list_rules.h"
#include "controls/sort_order.h"
#include "gui/viewers/color_list_model.h"

namespace krv::gui {

// Orders the rows by the keys of one column, made once per sort.
class SortColorProxyModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  std::vector<ColorSortKey> keys_;
};

class SortColorListView : public QTableView {
  Q_OBJECT

 public:
  explicit SortColorListView(QWidget* parent = nullptr);

  ColorListModel& rows() { return model_; }
  const ColorListModel& rows() const { return model_; }
  // Takes the columns from a heading text such as "ID,28;时间,120;路径,0" (GBK).
  void setHeading(std::string_view heading);

  // A click on column's header: the first sorts ascending, each further one reverses.
  void sortByHeader(int column);
  const SortOrderState& sortOrder() const { return order_; }
  // Sorts again after the rows were replaced.
  void resort();

  // Between the rows of the model and the rows as shown (sorted).
  int modelRow(int shown_row) const;
  int selectedModelRow() const;
  void selectModelRow(int model_row);

 private:
  ColorListModel model_;
  SortColorProxyModel proxy_;
  SortOrderState order_;
};

}  // namespace krv::gui
