// The rows of a coloured list: every cell keeps its own text, text colour and
// background, taken from the list's colours when its row is added.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace krv::gui {

struct ColorListColumn {
  QString name;
  int width = 0;  // pixels; 0 hides the column
};

class ColorListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ColorListModel(QObject* parent = nullptr);

  void setColumns(const QList<ColorListColumn>& columns);
  const QList<ColorListColumn>& columns() const { return columns_; }

  // Colours of the rows added from now on.
  void setColours(const QColor& text, const QColor& background);
  // Appends a row, one text per column; returns its index.
  int addRow(const QStringList& texts);
  void clearRows();
  // Recolours every cell of a row.
  void setRowColours(int row, const QColor& text, const QColor& background);
  QString cellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Cell {
    QString text;
    QColor text_colour;
    QColor background;
  };

  QList<ColorListColumn> columns_;
  QList<QList<Cell>> rows_;
  QColor text_colour_;
  QColor background_;
};

}  // namespace krv::gui
