/*
 * Each cell editor tracks whether it holds the focus and raises the grid's OnChangeMode only when
 * that state flips. The delegate creates these editors, records the newest in the grid, and on
 * commit hands row, column and text to OnCellEdited instead of writing the cell. The grid allows
 * one selected cell and starts editing on a double click, an edit key, any key, or a click on the
 * selected cell.
 */
#include "ConfStringGridExt.h"

#include <QStyledItemDelegate>

namespace qor {

TSpecInplaceEdit::TSpecInplaceEdit(TConfStringGridExt& grid, QWidget* parent)
    : QLineEdit(parent), FGrid(grid) {
  setObjectName(QStringLiteral("SpecEditor"));
}

void TSpecInplaceEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  SetMode(true);
}

void TSpecInplaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  SetMode(false);
}

void TSpecInplaceEdit::SetMode(bool mode) {
  // Repeated focus events in the same direction raise nothing.
  if (FMode == mode)
    return;
  FMode = mode;
  if (FGrid.OnChangeMode)
    FGrid.OnChangeMode();
}

// Creates the grid's cell editor and hands the typed text to the grid's owner instead
// of the grid's own cells.
class TConfGridDelegate final : public QStyledItemDelegate {
public:
  explicit TConfGridDelegate(TConfStringGridExt& grid) : QStyledItemDelegate(&grid), FGrid(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* e = new TSpecInplaceEdit(FGrid, parent);
    // The QPointer clears itself when the editor is destroyed, so IsEditMode then reports false.
    FGrid.FSpecEditor = e;
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
  }
  // The model is left untouched, so the cell shows only what the owner stores.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (FGrid.OnCellEdited)
      FGrid.OnCellEdited(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
  }

private:
  TConfStringGridExt& FGrid;
};

TConfStringGridExt::TConfStringGridExt(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new TConfGridDelegate(*this));
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
}

} // namespace qor
