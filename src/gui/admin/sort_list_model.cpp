/*
 * Holds each list cell twice: the GBK string that the sort rules and callers read, and its
 * converted QString that the view draws. When rows are stored, each is padded or cut to the column
 * count, so every column index below columnCount has a cell. SetColumns clears the rows, so
 * columns are set before rows.
 */
#include "gui/admin/sort_list_model.h"

#include <algorithm>

#include "gui/common/gbk_text.h"

namespace krv::gui {
namespace {

// Most cells (numbers, addresses, "-") are ASCII, which GBK leaves as it is: they skip
// the converter, so a list of thousands of rows fills without holding up the window.
QString CellText(std::string_view gbk) {
  const bool ascii = std::all_of(gbk.begin(), gbk.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return ascii ? QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size())) : FromGbk(gbk);
}

}  // namespace

SortListModel::SortListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SortListModel::SetColumns(const std::vector<std::string>& names) {
  beginResetModel();
  headers_.clear();
  for (const std::string& name : names) headers_.push_back(FromGbk(name));
  rows_.clear();
  endResetModel();
}

SortListModel::StoredRow SortListModel::MakeStoredRow(Row cells) const {
  StoredRow row;
  // Too few cells are filled with empty ones and extra ones are dropped; e.g. two cells under four
  // headers gain two empty cells.
  cells.resize(headers_.size());
  row.shown.reserve(cells.size());
  for (const std::string& cell : cells) row.shown.push_back(CellText(cell));
  row.cells = std::move(cells);
  return row;
}

void SortListModel::SetRows(std::vector<Row> rows) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(rows.size());
  for (Row& row : rows) rows_.push_back(MakeStoredRow(std::move(row)));
  endResetModel();
}

void SortListModel::SetCell(int row, int column, std::string text) {
  // A row or column out of range is ignored and nothing is emitted.
  if (row < 0 || row >= RowCount() || column < 0 || column >= columnCount()) return;
  StoredRow& stored = rows_[static_cast<std::size_t>(row)];
  stored.shown[static_cast<std::size_t>(column)] = CellText(text);
  stored.cells[static_cast<std::size_t>(column)] = std::move(text);
  const QModelIndex changed = index(row, column);
  // Only this cell is redrawn; no sort is redone, so the list keeps its order even if the new text
  // would belong elsewhere.
  Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
}

const std::string& SortListModel::Cell(int row, int column) const {
  // No range check here: callers pass a row below RowCount and a column below the column count.
  return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

int SortListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no index has children.
  return parent.isValid() ? 0 : RowCount();
}

int SortListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant SortListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const QString& text =
      rows_[static_cast<std::size_t>(index.row())].shown[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return text;
    case Qt::ToolTipRole:
      // Cells carry server text: a tooltip must not read it as markup.
      return text.isEmpty() ? QVariant() : QVariant(text.toHtmlEscaped());
    case Qt::ForegroundRole:
      // An invalid colour gives no value, and the view's default text colour applies.
      return text_colour_.isValid() ? QVariant(text_colour_) : QVariant();
    default:
      return {};
  }
}

QVariant SortListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount()) {
    return {};
  }
  return headers_[static_cast<std::size_t>(section)];
}

}  // namespace krv::gui
