/*
 * Builds a tool window with a read-only log capped at LogLinesKept lines and a fixed-height bottom
 * strip. The strip's two buttons pass codes 0 and 1 to OnDebugEvent; a file-name edit and a save
 * button write the held envelope copy. UpdateUI sets the texts and places the right-hand group
 * from the strip's current width, and resizeEvent reruns it once the layout has given the strip
 * its width. Saving builds the name with OscDebugFileName and writes it atomically; a failure goes
 * to ShowError or to a message box.
 */
#include "osc_debug_form.h"
#include "lang_qt.h"

#include "atomic_file.h"
#include "osc_debug_file.h"
#include "osc_debug_form_lang.h"
#include "utf8_path.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace qor {

namespace {
// The buttons at y 5 and 34, each 24 high, end at 58, inside this height.
constexpr int StripHeight = 100;
// Width of the edit and the save button; it also sets the group's x in UpdateUI.
constexpr int EditWidth = 100;
} // namespace

TOscDebugForm::TOscDebugForm(QWidget* owner)
    : QWidget(owner, Qt::Tool), FADCData(std::make_unique<TOscToolDebugData>()) {
  setObjectName(QStringLiteral("TOscDebugForm"));
  FillLangModule(FLang, OscDebugFormLang());
  FLang.SetLangByCode(0); // English only, whatever the utility's language
  QFont f = font();
  f.setPointSize(8);
  setFont(f);
  // The starting size; the layout then gives the log whatever the 100-high strip leaves.
  resize(400, 400);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName(QStringLiteral("FMemo"));
  FMemo->setReadOnly(true);
  FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMemo->setMinimumHeight(100);
  // Each appended line is one block, so the 2001st line pushes out the oldest.
  FMemo->setMaximumBlockCount(LogLinesKept);
  auto* memoBox = new QVBoxLayout;
  memoBox->setContentsMargins(3, 3, 3, 3);
  memoBox->addWidget(FMemo);
  layout->addLayout(memoBox, 1);

  FBPanel = new QWidget(this);
  FBPanel->setObjectName(QStringLiteral("FBPanel"));
  FBPanel->setFixedHeight(StripHeight);
  FBPanel->setMinimumWidth(200);
  layout->addWidget(FBPanel);

  FTestBtn1 = new QPushButton(FBPanel);
  FTestBtn1->setObjectName(QStringLiteral("FTestBtn1"));
  FTestBtn1->setGeometry(5, 5, 50, 24);
  FTestBtn2 = new QPushButton(FBPanel);
  FTestBtn2->setObjectName(QStringLiteral("FTestBtn2"));
  FTestBtn2->setGeometry(5, 5 + 24 + 5, 50, 24);
  FADCFileSaveLbl = new QLabel(FBPanel);
  FADCFileSaveLbl->setObjectName(QStringLiteral("FADCFileSaveLbl"));
  FADCFileSaveEdit = new QLineEdit(FBPanel);
  FADCFileSaveEdit->setObjectName(QStringLiteral("FADCFileSaveEdit"));
  // Caps only the typed part; OscDebugFileName adds the rest of the name.
  FADCFileSaveEdit->setMaxLength(10);
  // The label's shortcut moves focus to the edit.
  FADCFileSaveLbl->setBuddy(FADCFileSaveEdit);
  FADCFileSaveBtn = new QPushButton(FBPanel);
  FADCFileSaveBtn->setObjectName(QStringLiteral("FADCFileSaveBtn"));

  // The codes 0 and 1 are the ones TOscDebugEvent documents for Clear and Test 2.
  connect(FTestBtn1, &QPushButton::clicked, this, [this] { Fire(0); });
  connect(FTestBtn2, &QPushButton::clicked, this, [this] { Fire(1); });
  connect(FADCFileSaveBtn, &QPushButton::clicked, this, [this] { SaveADCToFile(); });

  // Runs only after every widget exists, because it dereferences them all.
  UpdateUI();
}

TOscDebugForm::~TOscDebugForm() = default;

QString TOscDebugForm::T(const char* id) const {
  return LangQText(FLang, id);
}

// Does nothing while no handler is set.
void TOscDebugForm::Fire(int code) {
  if (OnDebugEvent)
    OnDebugEvent(this, code);
}

void TOscDebugForm::UpdateUI() {
  setWindowTitle(T("STR_FORM_NAME"));
  FTestBtn1->setText(T("STR_CLEAR_BTN"));
  FTestBtn2->setText(T("STR_TEST2_BTN"));
  FADCFileSaveLbl->setText(T("STR_ADC_FILE_LBL"));
  // Fits the label to its text, so its bottom, where the edit is placed, follows the text's
  // height.
  FADCFileSaveLbl->adjustSize();
  FADCFileSaveEdit->setAccessibleName(FADCFileSaveLbl->text());
  FADCFileSaveBtn->setText(T("STR_ADC_SAVE_BTN"));
  // The right-hand group keeps to the strip's right edge, left-aligned with the label.
  const int x = std::max(0, FBPanel->width() - 10 - EditWidth);
  // With a 400-wide strip, x = 400 - 10 - 100 = 290; a strip narrower than 110 puts the group at
  // 0.
  FADCFileSaveLbl->move(x, 10);
  // bottom() is the label's last row, so +1 is the first row below it and +5 is the gap.
  const int editTop = FADCFileSaveLbl->geometry().bottom() + 1 + 5;
  FADCFileSaveEdit->setGeometry(x, editTop, EditWidth, 24);
  FADCFileSaveBtn->setGeometry(x, editTop + 24 + 5, EditWidth, 25);
}

void TOscDebugForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The strip has its new width only once the layout has run.
  if (auto* l = layout())
    l->activate();
  // Repositions the right-hand group at the width the layout has just set.
  UpdateUI();
}

void TOscDebugForm::AddLine(const QString& Text) {
  // A replaced clock lets the tests get fixed stamps.
  const QDateTime now = Now ? Now() : QDateTime::currentDateTime();
  FMemo->appendPlainText(now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                         QStringLiteral(" > ") + Text);
}

void TOscDebugForm::Clear() {
  FMemo->clear();
}

// Overwrites the held copy in place; the display is not touched.
void TOscDebugForm::UpdateADCData(const TOscToolDebugData& Data) {
  *FADCData = Data;
}

QString TOscDebugForm::ADCFileName() const {
  return QString::fromStdString(
      OscDebugFileName(FADCFileSaveEdit->text().toStdString(), *FADCData));
}

bool TOscDebugForm::SaveADCToFile() {
  const QString name = ADCFileName();
  // An empty error_code means the file was written.
  const std::error_code error =
      WriteFileAtomic(PathFromUtf8(name.toStdString()), OscDebugFileText(*FADCData));
  if (!error)
    return true;
  // Fills %1 with the name as built and %2 with the system's message.
  const QString text = QString::fromStdString(
      FormatLangText(FLang.GetStr("STR_ADC_SAVE_ERROR"), {name.toStdString(), error.message()}));
  if (ShowError)
    ShowError(text);
  else
    QMessageBox::critical(this, windowTitle(), text);
  return false;
}

void TOscDebugForm::ShowCentered() {
  // The form is centred only on a visible owner window; otherwise it keeps its last position.
  if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
      owner && owner->isVisible())
    move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  show();
  raise();
}

} // namespace qor
