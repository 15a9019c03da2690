/*
 * Backs the server list as a Qt table model. rows_ holds each cell's GBK text, converted to
 * QString only in data and headerData. colours_ maps a (row, column) pair to the colour that data
 * returns as the foreground. Each cell access goes through HasCell, so indices left stale after
 * SetRows replaced the list are ignored rather than read out of range. Each change emits
 * dataChanged with only the roles it affects, so views repaint just those.
 */
#include "gui/monitor/server_list_model.h"

#include "gui/common/gbk_text.h"
#include "gui/common/tooltip_style.h"

namespace krv::gui {

QColor ToQColor(const RgbColour& colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

ServerListModel::ServerListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ServerListModel::rowCount(const QModelIndex& parent) const {
  // A table model has no children, so any valid parent gets zero rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ServerListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kServerListHeaders.size());
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const {
  // HasCell also rejects indices from a view that still holds the old row count.
  if (!index.isValid() || !HasCell(index.row(), index.column())) {
    return {};
  }
  const std::string& text =
      rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return FromGbk(text);
    case Qt::ToolTipRole:
      // Notes come from the servers: escaped, so a tooltip never renders them as markup.
      return MakeTooltipMarkup(FromGbk(text));
    case Qt::ForegroundRole:
      return ToQColor(CellColourAt(index.row(), index.column()));
    default:
      return {};
  }
}

QVariant ServerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal column titles are provided; vertical headers and other roles return an empty
  // QVariant.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount()) {
    return {};
  }
  return FromGbk(kServerListHeaders[static_cast<std::size_t>(section)]);
}

void ServerListModel::SetRows(std::vector<ServerListRow> rows) {
  // The reset brackets the swap so that attached views drop every cached index before the rows
  // change.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

std::string ServerListModel::CellText(int row, int column) const {
  if (!HasCell(row, column)) {
    return {};
  }
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void ServerListModel::SetCellText(int row, int column, std::string_view text) {
  if (!HasCell(row, column)) {
    return;
  }
  rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::string(text);
  const QModelIndex cell = index(row, column);
  emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

void ServerListModel::AppendCellColour(const CellColour& entry) {
  // The entry is stored even for a cell not yet in the list, so it applies once SetRows adds that
  // row; a later entry for the same cell replaces the earlier one.
  colours_[{entry.row, entry.column}] = entry.colour;
  if (HasCell(entry.row, entry.column)) {
    const QModelIndex cell = index(entry.row, entry.column);
    emit dataChanged(cell, cell, {Qt::ForegroundRole});
  }
}

void ServerListModel::ClearCellColours() {
  colours_.clear();
  if (!rows_.empty()) {
    // One signal covers the whole table, for example rows 0 to 9 across every column for a ten-row
    // list. The emptiness check avoids building index(-1, …).
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
  }
}

RgbColour ServerListModel::CellColourAt(int row, int column) const {
  const auto found = colours_.find({row, column});
  // Any cell without an entry, including every cell after ClearCellColours, falls back to
  // kStatusGreen.
  return found != colours_.end() ? found->second : kStatusGreen;
}

bool ServerListModel::HasCell(int row, int column) const {
  return row >= 0 && column >= 0 && static_cast<std::size_t>(row) < rows_.size() &&
         static_cast<std::size_t>(column) < kServerListHeaders.size();
}

}  // namespace krv::gui
