// The characteristic editor's table grid: a string grid whose cell editor reports when
// it gains and loses the keyboard focus, so that a cell's text is taken over only when
// its editing ends. The grid keeps no values of its own: the owner is handed the text
// when an edit ends and shows what it stored.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <functional>

namespace qor {

class TConfStringGridExt;

class TSpecInplaceEdit final : public QLineEdit {
  Q_OBJECT
public:
  TSpecInplaceEdit(TConfStringGridExt& grid, QWidget* parent);
  bool Mode() const { return FMode; }

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void SetMode(bool mode);
  TConfStringGridExt& FGrid;
  bool FMode = false;
};

class TConfStringGridExt final : public QTableWidget {
  Q_OBJECT
public:
  explicit TConfStringGridExt(QWidget* parent = nullptr);

  // The cell editor while one exists.
  TSpecInplaceEdit* SpecEditor() const { return FSpecEditor; }
  bool IsEditMode() const { return FSpecEditor && FSpecEditor->Mode(); }

  // Raised when the cell editor gains or loses the focus.
  std::function<void()> OnChangeMode;
  // Raised when a cell's editing ends, with the text typed.
  std::function<void(int row, int column, const QString& text)> OnCellEdited;

private:
  friend class TSpecInplaceEdit;
  friend class TConfGridDelegate;
  QPointer<TSpecInplaceEdit> FSpecEditor;
};

} // namespace qor
