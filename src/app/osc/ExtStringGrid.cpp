/*
 * Implements the check-box grid. Cell texts live in QTableWidget items, while boxes live in
 * FBoxes, keyed by (column, row); the grid's own calls take the column first and Qt's item calls
 * take the row first. The delegate paints each box over its cell. Flip toggles a box and reports
 * it through OnChecked, and both mouse presses and the space key reach Flip. currentChanged turns
 * editing off on a box cell, so no editor opens there, and turns it back on only when OptEditing
 * is set.
 */
#include "ExtStringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace qor {

namespace {

// Draws the cell as usual, then the check box over it.
class TCheckBoxDelegate final : public QStyledItemDelegate {
public:
  explicit TCheckBoxDelegate(TExtStringGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    // The lookup is by (column, row), so a box follows its cell position and not any table item; a
    // missing or disabled box leaves the normal painting alone.
    const TStrGridCheckBox* box = FGrid->CheckBox(index.column(), index.row());
    if (!box || !box->Enable)
      return;
    const QRect r = option.rect;
    p->save();
    // The whole cell is filled with the base colour, so any text under a box cell is hidden.
    p->fillRect(r, FGrid->palette().base());
    // Example: a cell 18 pixels high gets a 14-pixel square (18 - 4). Any cell taller than 20 gets
    // 16. The square is centred both ways.
    const int side = r.height() > 20 ? 16 : r.height() - 4;
    const QRect sq(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side,
                   side);
    const QColor ink = FGrid->palette().text().color();
    p->setPen(QPen(ink, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(sq.adjusted(0, 0, -1, -1));
    if (box->Checked) {
      p->setPen(QPen(ink, 2));
      // The tick is a V of three points, inset 3 pixels from the square's corners and reaching
      // down to its middle.
      const QPoint pts[3] = {QPoint(sq.left() + 3, sq.top() + 3),
                             QPoint(sq.left() + side / 2, sq.top() + side - 3),
                             QPoint(sq.left() + side - 3, sq.top() + 3)};
      p->drawPolyline(pts, 3);
    }
    p->restore();
  }

private:
  TExtStringGrid* FGrid;
};

} // namespace

TExtStringGrid::TExtStringGrid(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new TCheckBoxDelegate(this));
  setShowGrid(true);
  SetOptEditing(false);
}

void TExtStringGrid::SetOptEditing(bool value) {
  FOptEditing = value;
  setEditTriggers(value ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

QString TExtStringGrid::Cell(int col, int row) const {
  const QTableWidgetItem* it = item(row, col);
  return it ? it->text() : QString();
}

void TExtStringGrid::SetCell(int col, int row, const QString& text) {
  // Writes outside the current row and column count are dropped, so no item is created beyond the
  // table.
  if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
    return;
  QTableWidgetItem* it = item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, col, it);
  }
  it->setText(text);
}

TStrGridCheckBox* TExtStringGrid::CheckBox(int col, int row) const {
  const auto found = FBoxes.find({col, row});
  return found == FBoxes.end() ? nullptr : found->second;
}

void TExtStringGrid::SetCheckBox(int col, int row, TStrGridCheckBox* box) {
  if (box)
    FBoxes[{col, row}] = box;
  else
    FBoxes.erase({col, row});
  viewport()->update();
}

void TExtStringGrid::Flip(int col, int row) {
  TStrGridCheckBox* box = CheckBox(col, row);
  if (!box)
    return;
  box->Checked = !box->Checked;
  // OnChecked receives the state after the flip.
  if (OnChecked)
    OnChecked(this, col, row, box->Checked);
}

void TExtStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableWidget::currentChanged(current, previous);
  if (!current.isValid())
    return;
  // Even with OptEditing on, a box cell gets no edit triggers, so a click flips the box instead of
  // opening an editor.
  if (CheckBox(current.column(), current.row()))
    setEditTriggers(QAbstractItemView::NoEditTriggers);
  else if (FOptEditing)
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void TExtStringGrid::mousePressEvent(QMouseEvent* event) {
  // The base handler runs first so the clicked cell becomes current before the flip.
  QTableWidget::mousePressEvent(event);
  if (!isEnabled())
    return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.isValid())
    Flip(index.column(), index.row());
  viewport()->update();
}

void TExtStringGrid::keyPressEvent(QKeyEvent* event) {
  const QModelIndex cur = currentIndex();
  // Keys on a cell without a box go to the table unchanged.
  if (!cur.isValid() || !CheckBox(cur.column(), cur.row())) {
    QTableWidget::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_Space)
    Flip(cur.column(), cur.row());
  // On a box cell every key is accepted here and not passed on, so only space acts; it flips the
  // box.
  event->accept();
  viewport()->update();
}

} // namespace qor
