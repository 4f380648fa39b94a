// A string grid whose cells may carry a check box: a click or the space key on such a
// cell flips it and reports the new state; the box is drawn over the cell.
#pragma once

#include <QTableWidget>

#include <functional>
#include <map>
#include <utility>

namespace qor {

// The check box a cell carries. The grid never frees it; its creator does.
struct TStrGridCheckBox {
  bool Enable = false;
  bool Checked = false;
};

using TExtStringGridCheckedEvent =
    std::function<void(QObject* Sender, int ACol, int ARow, bool Checked)>;

class TExtStringGrid final : public QTableWidget {
public:
  explicit TExtStringGrid(QWidget* parent = nullptr);

  bool OptEditing() const { return FOptEditing; }
  void SetOptEditing(bool value);

  // The cell's text (an empty string for a cell never written).
  QString Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& text);
  TStrGridCheckBox* CheckBox(int col, int row) const;
  void SetCheckBox(int col, int row, TStrGridCheckBox* box);

  TExtStringGridCheckedEvent OnChecked;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
  void Flip(int col, int row);

  bool FOptEditing = false;
  std::map<std::pair<int, int>, TStrGridCheckBox*> FBoxes;
};

} // namespace qor
