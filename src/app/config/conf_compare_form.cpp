/*
 * A modeless dialog lists parameter rows in five columns: id, caption, this value, the other value
 * and unit. A label switches to an empty-list text when there are no rows. Fill sets every text
 * and the rows, and stores each row's parameter id under Qt::UserRole in column 0. A double-click
 * or activation hands that id to OnGoToField.
 */
#include "conf_compare_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qor {

TConfCompareForm::TConfCompareForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ConfCompareForm"));
  setModal(false);
  auto* root = new QVBoxLayout(this);
  FLabel = new QLabel(this);
  FLabel->setObjectName(QStringLiteral("CMP_Label"));
  FLabel->setWordWrap(true);
  root->addWidget(FLabel);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("CMP_List"));
  FList->setRootIsDecorated(false);
  FList->setColumnCount(5);
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setAllColumnsShowFocus(true);
  FLabel->setBuddy(FList);
  connect(FList, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { GoTo(item); });
  connect(FList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { GoTo(item); });
  root->addWidget(FList, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FClose = new QPushButton(this);
  FClose->setObjectName(QStringLiteral("CMP_Btn_Close"));
  connect(FClose, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(FClose);
  root->addLayout(buttons);
  resize(720, 400);
}

void TConfCompareForm::Fill(const TTexts& texts, const std::vector<TRow>& rows) {
  setWindowTitle(texts.Title);
  FLabel->setText(rows.empty() ? texts.Empty : texts.ListLabel);
  FList->setAccessibleName(texts.ListLabel);
  FClose->setText(texts.Close);
  FList->setHeaderLabels(texts.Headers);
  // The line in hand stays in hand when the same list is filled again (a language change).
  const QTreeWidgetItem* current = FList->currentItem();
  const QString keep = current ? current->data(0, Qt::UserRole).toString() : QString();
  FList->clear();
  for (const TRow& r : rows) {
    auto* item = new QTreeWidgetItem(
        FList, QStringList{QString::fromStdString(r.Param), r.Caption, r.Mine, r.Other, r.Unit});
    item->setData(0, Qt::UserRole, QString::fromStdString(r.Param));
  }
  for (int c = 0; c < FList->columnCount(); ++c)
    FList->resizeColumnToContents(c);
  // The first row is the default, and a row matching the kept id replaces it. For example, with
  // rows A, B, C and B current before a language change, B is selected again. Because the loop
  // does not stop, the last match wins when ids repeat.
  QTreeWidgetItem* select = FList->topLevelItemCount() > 0 ? FList->topLevelItem(0) : nullptr;
  for (int i = 0; i < FList->topLevelItemCount(); ++i)
    if (!keep.isEmpty() && FList->topLevelItem(i)->data(0, Qt::UserRole).toString() == keep)
      select = FList->topLevelItem(i);
  if (select)
    FList->setCurrentItem(select);
}

// Nothing happens for a null item or an unset callback.
void TConfCompareForm::GoTo(QTreeWidgetItem* item) {
  if (item && OnGoToField)
    OnGoToField(item->data(0, Qt::UserRole).toString().toStdString());
}

} // namespace qor
