// The rows of the main window's server list and the colours of single cells. Texts are
// kept as the rules make them (GBK) and converted when drawn. Cells without a colour
// entry use the list's default green.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <map>
#include <utility>
#include <vector>

#include "monitor/scan_view.h"
#include "monitor/server_list.h"

namespace krv::gui {

QColor ToQColor(const RgbColour& colour);

class ServerListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ServerListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Replaces every row; the cell colours stay (the scan empties them per cycle).
  void SetRows(std::vector<ServerListRow> rows);
  const std::vector<ServerListRow>& rows() const { return rows_; }

  // A row or column that doesn't exist (the list changed meanwhile) is ignored; the
  // empty text is read there.
  std::string CellText(int row, int column) const;
  void SetCellText(int row, int column, std::string_view text);

  void AppendCellColour(const CellColour& entry);
  void ClearCellColours();
  // The colour a cell is drawn in.
  RgbColour CellColourAt(int row, int column) const;

 private:
  bool HasCell(int row, int column) const;

  std::vector<ServerListRow> rows_;
  std::map<std::pair<int, int>, RgbColour> colours_;
};

}  // namespace krv::gui
