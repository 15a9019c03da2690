/*
 * A table model in which every cell stores its text and its own two colours. addRow copies the
 * current default colours into each cell of the new row, so setColours affects only rows added
 * after it. setColumns drops every row, because each row is sized to the column list. Views read
 * text, colours and left alignment through data().
 */
#include "gui/viewers/color_list_model.h"

#include <QGuiApplication>
#include <QPalette>

namespace krv::gui {

ColorListModel::ColorListModel(QObject* parent)
    : QAbstractTableModel(parent),
      text_colour_(QGuiApplication::palette().color(QPalette::WindowText)),
      background_(QGuiApplication::palette().color(QPalette::Base)) {}

void ColorListModel::setColumns(const QList<ColorListColumn>& columns) {
  beginResetModel();
  columns_ = columns;
  // Rows are dropped because each one holds exactly one cell per old column.
  rows_.clear();
  endResetModel();
}

void ColorListModel::setColours(const QColor& text, const QColor& background) {
  text_colour_ = text;
  background_ = background;
}

int ColorListModel::addRow(const QStringList& texts) {
  const auto row = static_cast<int>(rows_.size());
  beginInsertRows({}, row, row);
  QList<Cell> cells;
  for (qsizetype column = 0; column < columns_.size(); ++column) {
    // Missing texts become empty and extra texts are ignored: with three columns, {"a"} gives "a",
    // "", "".
    cells.append({column < texts.size() ? texts[column] : QString(), text_colour_, background_});
  }
  rows_.append(std::move(cells));
  endInsertRows();
  return row;
}

void ColorListModel::clearRows() {
  if (rows_.isEmpty()) {
    return;
  }
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void ColorListModel::setRowColours(int row, const QColor& text, const QColor& background) {
  // An out-of-range row, or a model without columns, emits nothing; with no columns the
  // dataChanged range would end at column -1.
  if (row < 0 || row >= rows_.size() || columns_.isEmpty()) {
    return;
  }
  for (Cell& cell : rows_[row]) {
    cell.text_colour = text;
    cell.background = background;
  }
  Q_EMIT dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
}

QString ColorListModel::cellText(int row, int column) const {
  if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].size()) {
    return {};
  }
  return rows_[row][column].text;
}

int ColorListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ColorListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ColorListModel::data(const QModelIndex& index, int role) const {
  // checkIndex rejects indexes of another model, cells out of range and child indexes before rows_
  // is indexed.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const Cell& cell = rows_[index.row()][index.column()];
  switch (role) {
    case Qt::DisplayRole:
      return cell.text;
    case Qt::ForegroundRole:
      return cell.text_colour;
    case Qt::BackgroundRole:
      return cell.background;
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant ColorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return columns_[section].name;
  }
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

}  // namespace krv::gui
