// The compare list of the configuration window: every parameter whose value differs
// between the window's image and a data file or the sensor, with its caption on the
// pages, both values and its unit. A double-click (or Enter) on a line asks the window
// to show that parameter's field. The window fills it; it decides nothing itself.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor {

class TConfCompareForm final : public QDialog {
public:
  explicit TConfCompareForm(QWidget* parent = nullptr);

  struct TRow {
    std::string Param; // the parameter's name, handed to OnGoToField
    QString Caption, Mine, Other, Unit;
  };
  // Texts: the window title, the label above the list (its buddy), the five column
  // headers (name, caption, the window's value, the other value, unit), the button.
  struct TTexts {
    QString Title, ListLabel, Empty, Close;
    QStringList Headers;
  };
  void Fill(const TTexts& texts, const std::vector<TRow>& rows);

  // The user asked for a parameter's field.
  std::function<void(const std::string& param)> OnGoToField;

  QTreeWidget* List() const { return FList; }
  QLabel* ListLabel() const { return FLabel; }

private:
  void GoTo(QTreeWidgetItem* item);

  QLabel* FLabel = nullptr;
  QTreeWidget* FList = nullptr;
  QPushButton* FClose = nullptr;
};

} // namespace qor
