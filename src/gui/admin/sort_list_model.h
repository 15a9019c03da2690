// The rows of a sortable list as the rules hold them: GBK cells, one vector per row, in
// the order the dialog added them. The row index here is the index the rules know; a
// view sorts through a proxy and maps its rows back here.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <string>
#include <vector>

namespace krv::gui {

class SortListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using Row = std::vector<std::string>;

  explicit SortListModel(QObject* parent = nullptr);

  // Column names in GBK; the rows are emptied.
  void SetColumns(const std::vector<std::string>& names);
  // Replaces every row (each padded or cut to the column count).
  void SetRows(std::vector<Row> rows);
  void SetCell(int row, int column, std::string text);
  void SetTextColour(QColor colour) { text_colour_ = colour; }

  const std::string& Cell(int row, int column) const;
  int RowCount() const { return static_cast<int>(rows_.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct StoredRow {
    Row cells;
    std::vector<QString> shown;  // converted once, not on every paint
  };
  StoredRow MakeStoredRow(Row cells) const;

  std::vector<QString> headers_;
  std::vector<StoredRow> rows_;
  QColor text_colour_;
};

}  // namespace krv::gui
