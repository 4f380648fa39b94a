/*
 * Builds the modal settings dialog and keeps its controls in step with FStn, the working copy of
 * the general settings. The constructor creates every widget once and wires each user action to
 * one field of FStn. showEvent then rebuilds texts and layout through UpdateUI and fills the
 * controls from FStn through LoadControls. The gateway's three fields are enabled only while
 * FStn.Gen.COMPort names the network entry, and any edit of them rewrites FStn.Gen.NetPort as a
 * whole. OK and Cancel report through the two callbacks, and done reports every closing.
 */
#include "util_settings_form.h"
#include "lang_qt.h"

#include "Edit_Int.h"
#include "balloon_hint.h"
#include "com_names.h"
#include "net_port.h"
#include "utf8_path.h"
#include "util_settings_form_lang.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include <utility>

namespace qor {

namespace {

// The open port list shows each COM name with its device; the closed one shows the
// name only, as stored in the settings.
class TPortItemDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  // Appends the device kept in Qt::UserRole to the drawn text only; the item's own text stays the
  // bare name, which is what the port handler stores. The network entry has no UserRole data, so
  // it is drawn with its text alone.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QString device = index.data(Qt::UserRole).toString();
    if (!device.isEmpty())
      option->text += QStringLiteral("  ") + device;
  }
};

} // namespace

TUtilSettingsForm::TUtilSettingsForm(QWidget* parent) : QDialog(parent) {
  // 1. A fixed dialog of 400 × 400 (outer size), font size 10.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Client size for an outer 400 × 400, allowing 15 and 35 pixels for the frame: 385 × 365.
  setFixedSize(400 - 15, 400 - 35);
  setModal(true);
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  // Loads this dialog's text table into FLang; every LangQText call below reads from it.
  FillLangModule(FLang, UtilSettingsFormLang());

  // 2. Bottom panel with the two buttons.
  FBtnPanel = new QWidget(this);
  // The panel spans the full width along the bottom 40 pixels, at y 325 of 365.
  FBtnPanel->setGeometry(0, height() - 40, width(), 40);
  FOkBtn = new QPushButton(FBtnPanel);
  FCancelBtn = new QPushButton(FBtnPanel);
  FOkBtn->setFixedSize(100, 24);
  FCancelBtn->setFixedSize(100, 24);
  FOkBtn->setDefault(true);
  connect(FOkBtn, &QPushButton::clicked, this, [this] {
    // Leaving the address field first confirms what was typed there; a refused text
    // keeps the dialog open once, with its balloon saying why, however OK was reached
    // (a mouse press on it has confirmed the field already).
    FOkBtn->setFocus();
    // std::exchange reads and clears the flag in one step, so the next OK goes through unless a
    // new refusal sets it again.
    if (std::exchange(FAddrRefusalPending, false))
      return;
    // The OK callback runs before accept, and done then raises the closing callback as well.
    if (FCloseOkFormEvent)
      FCloseOkFormEvent();
    accept();
  });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] {
    // Cancel raises the closing callback here and, through reject and done, once more after the
    // dialog has closed.
    RaiseClose();
    reject();
  });

  // 3. The balloon hint shared by the numeric fields.
  FBHint = new TBalloonHint(this);

  // 4. The page control with its one page.
  FPageControl = new QTabWidget(this);
  // Fills the client area above the button panel with a 3-pixel margin: 379 × 319 for a 385 × 365
  // client area.
  FPageControl->setGeometry(3, 3, width() - 6, height() - 40 - 6);
  FGenSheet = new QWidget();
  FGenSheet->setObjectName(QStringLiteral("Gen"));
  // The tab gets its text in UpdateUI, like every caption.
  FPageControl->addTab(FGenSheet, QString());

  // 5. Language.
  FGenLangLbl = new QLabel(FGenSheet);
  FGenLangCmb = new QComboBox(FGenSheet);
  FGenLangCmb->setFixedSize(150, 24);

  // 6. Serial port.
  FGenPortGrb = new QGroupBox(FGenSheet);
  FGenPortNameLbl = new QLabel(FGenPortGrb);
  FGenPortNameCmb = new QComboBox(FGenPortGrb);
  FGenPortNameCmb->setFixedSize(100, 24);
  // The delegate is parented to the combo box, which therefore deletes it.
  FGenPortNameCmb->setItemDelegate(new TPortItemDelegate(FGenPortNameCmb));
  FGenPortNameCmb->view()->setMinimumWidth(260); // room for the device beside the name
  FGenPortBaudrateLbl = new QLabel(FGenPortGrb);
  FGenPortBaudrateCmb = new QComboBox(FGenPortGrb);
  FGenPortBaudrateCmb->setFixedSize(100, 24);
  // The items are the rates as decimal text; the baud handler turns the chosen text back into a
  // number.
  for (std::int32_t rate : UtilBaudRates)
    FGenPortBaudrateCmb->addItem(QString::number(rate));
  // A list of the line's options with its label: named, the label its buddy.
  auto lineChoice = [this](const QString& name, QLabel*& label, QComboBox*& combo) {
    // Object names are the given name with Lbl or Cmb appended, e.g. FGenPortEchoLbl and
    // FGenPortEchoCmb.
    label = new QLabel(FGenPortGrb);
    label->setObjectName(name + QStringLiteral("Lbl"));
    combo = new QComboBox(FGenPortGrb);
    combo->setObjectName(name + QStringLiteral("Cmb"));
    combo->setFixedSize(100, 24);
    label->setBuddy(combo);
  };
  lineChoice(QStringLiteral("FGenPortEcho"), FGenPortEchoLbl, FGenPortEchoCmb);
  lineChoice(QStringLiteral("FGenPortPace"), FGenPortPaceLbl, FGenPortPaceCmb);
  // A smaller text under the pace list; UpdateUI places it below the list and moves the gateway
  // row down under it.
  FGenPortPaceHint = new QLabel(FGenPortGrb);
  FGenPortPaceHint->setObjectName(QStringLiteral("FGenPortPaceHint"));
  {
    QFont small = FGenPortPaceHint->font();
    small.setPointSize(8);
    FGenPortPaceHint->setFont(small);
  }

  // The network gateway: its kind, host and TCP port on one row.
  FGenNetLbl = new QLabel(FGenPortGrb);
  FGenNetLbl->setObjectName(QStringLiteral("FGenNetLbl"));
  FGenNetKindCmb = new QComboBox(FGenPortGrb);
  FGenNetKindCmb->setObjectName(QStringLiteral("FGenNetKindCmb"));
  FGenNetKindCmb->setFixedSize(112, 24);
  FGenNetHostEdit = new QLineEdit(FGenPortGrb);
  FGenNetHostEdit->setObjectName(QStringLiteral("FGenNetHostEdit"));
  FGenNetHostEdit->setFixedSize(73, 24);
  // The gateway's TCP port, 1 to 65535, using the shared balloon with the min–max format.
  FGenNetPortEdit = new TEditInt(FGenPortGrb);
  FGenNetPortEdit->setObjectName(QStringLiteral("FGenNetPortEdit"));
  FGenNetPortEdit->setFixedSize(55, 24);
  FGenNetPortEdit->SetMinValue(1);
  FGenNetPortEdit->SetMaxValue(65535);
  FGenNetPortEdit->SetBalloonHint(FBHint);
  FGenNetPortEdit->SetBalloonHintFormat(hfIntMinMax);
  // The gateway label's buddy is the host field, the row's text input.
  FGenNetLbl->setBuddy(FGenNetHostEdit);

  // 7. Modbus address.
  FGenMBGrb = new QGroupBox(FGenSheet);
  FGenMBAddrLbl = new QLabel(FGenMBGrb);
  FGenMBAddrEdit = new TEditInt(FGenMBGrb);
  FGenMBAddrEdit->setFixedSize(100, 24);
  FGenMBAddrEdit->SetMinValue(1);
  // Modbus addresses 1 to 246; within this range the value fits the uint8_t that the change
  // handler stores.
  FGenMBAddrEdit->SetMaxValue(246);
  FGenMBAddrEdit->SetBalloonHint(FBHint);
  FGenMBAddrEdit->SetBalloonHintFormat(hfIntMinMax);

  // 8. Changes made by the user, each to its own field of the working copy.
  connect(FGenLangCmb, &QComboBox::activated, this, [this](int index) {
    // Maps the list position to a language code, in the same order LoadControls uses when it lists
    // the languages by index.
    FStn.Gen.Lang = static_cast<std::int32_t>(FLang.GetLangCodeByIndex(index));
  });
  connect(FGenPortNameCmb, &QComboBox::activated, this, [this](int index) {
    // The flag in Qt::UserRole + 1 marks the network entry; a real port has none, and toBool gives
    // false.
    const bool net = FGenPortNameCmb->itemData(index, Qt::UserRole + 1).toBool();
    // For a real port the item text is the bare COM name, since the device is only drawn by the
    // delegate, and at most its first six characters are stored.
    FStn.Gen.COMPort = net ? std::string(UtilNetPortChoice)
                           : FGenPortNameCmb->itemText(index).left(6).toStdString();
    // This must follow the store above, because UpdateNetControls reads FStn rather than the list.
    UpdateNetControls();
  });
  // Any change of kind, host or port rebuilds the whole NetPort text from all three fields.
  connect(FGenNetKindCmb, &QComboBox::activated, this, [this](int) { TakeNetPort(); });
  connect(FGenNetHostEdit, &QLineEdit::textEdited, this, [this](const QString&) { TakeNetPort(); });
  FGenNetPortEdit->SetOnChangeValue([this] { TakeNetPort(); });
  connect(FGenPortEchoCmb, &QComboBox::activated, this,
          [this](int index) { FStn.Gen.COMEcho = index; });
  connect(FGenPortPaceCmb, &QComboBox::activated, this,
          [this](int index) { FStn.Gen.COMPace = index; });
  connect(FGenPortBaudrateCmb, &QComboBox::activated, this, [this](int index) {
    // The chosen item's text is the rate itself, e.g. "9600" becomes 9600.
    FStn.Gen.COMBaudrate = FGenPortBaudrateCmb->itemText(index).toInt();
  });
  // A refusal arms the check in the OK handler; it is also raised when a press on OK takes the
  // focus from the field.
  connect(FGenMBAddrEdit, &TEditNumBase::Refused, this, [this] { FAddrRefusalPending = true; });
  // Any typing disarms it, so only a refusal of the latest text can stop OK.
  connect(FGenMBAddrEdit, &QLineEdit::textEdited, this, [this] { FAddrRefusalPending = false; });
  // Stores each accepted address into the working copy as a uint8_t.
  FGenMBAddrEdit->SetOnChangeValue(
      [this] { FStn.Gen.MBAddress = static_cast<std::uint8_t>(FGenMBAddrEdit->Value()); });
  // Sets the first texts and layout; showEvent runs it again with the language current then.
  UpdateUI();
}

int TUtilSettingsForm::Lang() const {
  // The code of FLang's current language, which SetLang last chose.
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TUtilSettingsForm::SetLang(int code) {
  // After FLang switches, the address field gets the same language here and the gateway's port
  // field gets it in UpdateUI; then all texts and positions are rebuilt.
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  FGenMBAddrEdit->SetLang(FLang.GetLangCodeCur());
  UpdateUI();
}

void TUtilSettingsForm::UpdateUI() {
  // Every caption is read again from FLang, so a language switch needs only this call.
  setWindowTitle(LangQText(FLang, "UTIL_STN_FORM_NAME"));
  FOkBtn->setText(LangQText(FLang, "UTIL_STN_OK_BTN"));
  FCancelBtn->setText(LangQText(FLang, "UTIL_STN_CANCEL_BTN"));
  FPageControl->setTabText(0, LangQText(FLang, "UTIL_STN_GEN_NAME"));
  FGenLangLbl->setText(LangQText(FLang, "UTIL_STN_GEN_LANG_LBL"));
  // Spaces pad the group titles away from the frame line.
  FGenPortGrb->setTitle(QLatin1Char(' ') + LangQText(FLang, "UTIL_STN_GEN_PORT_GRB") +
                        QLatin1Char(' '));
  FGenPortNameLbl->setText(LangQText(FLang, "UTIL_STN_GEN_PORT_NAME_LBL"));
  FGenPortBaudrateLbl->setText(LangQText(FLang, "UTIL_STN_GEN_PORT_BAUDRATE_LBL"));
  FGenPortEchoLbl->setText(LangQText(FLang, "UTIL_STN_GEN_PORT_ECHO_LBL"));
  // The list takes its label's text as its accessible name, so this must follow the setText above.
  FGenPortEchoCmb->setAccessibleName(FGenPortEchoLbl->text());
  {
    // clear drops the selection, so the index is saved and restored; before LoadControls has run
    // it is -1 and stays -1.
    const int echo = FGenPortEchoCmb->currentIndex();
    FGenPortEchoCmb->clear();
    for (const char* id :
         {"UTIL_STN_GEN_PORT_ECHO_OFF", "UTIL_STN_GEN_PORT_ECHO_ON", "UTIL_STN_GEN_PORT_ECHO_AUTO"})
      FGenPortEchoCmb->addItem(LangQText(FLang, id));
    FGenPortEchoCmb->setCurrentIndex(echo);
  }
  FGenPortPaceLbl->setText(LangQText(FLang, "UTIL_STN_GEN_PORT_PACE_LBL"));
  FGenPortPaceCmb->setAccessibleName(FGenPortPaceLbl->text());
  FGenPortPaceHint->setText(LangQText(FLang, "UTIL_STN_GEN_PORT_PACE_HINT"));
  FGenPortPaceCmb->setAccessibleDescription(FGenPortPaceHint->text());
  {
    const int pace = FGenPortPaceCmb->currentIndex();
    FGenPortPaceCmb->clear();
    for (const char* id : {"UTIL_STN_GEN_PORT_PACE_LINE", "UTIL_STN_GEN_PORT_PACE_TIMER"})
      FGenPortPaceCmb->addItem(LangQText(FLang, id));
    FGenPortPaceCmb->setCurrentIndex(pace);
  }
  FGenNetLbl->setText(LangQText(FLang, "UTIL_STN_GEN_NET_LBL"));
  {
    const int kind = FGenNetKindCmb->currentIndex();
    FGenNetKindCmb->clear();
    for (const char* id : {"UTIL_STN_GEN_NET_TCP", "UTIL_STN_GEN_NET_RTU"})
      FGenNetKindCmb->addItem(LangQText(FLang, id));
    FGenNetKindCmb->setCurrentIndex(kind);
    FGenNetKindCmb->setAccessibleName(FGenNetLbl->text());
  }
  // The network entry is found by its flag rather than its text, because its text depends on the
  // language and is replaced here.
  for (int i = 0; i < FGenPortNameCmb->count(); ++i)
    if (FGenPortNameCmb->itemData(i, Qt::UserRole + 1).toBool())
      FGenPortNameCmb->setItemText(i, LangQText(FLang, "UTIL_STN_GEN_PORT_NET"));
  FGenNetPortEdit->SetLang(FLang.GetLangCodeCur());
  FGenMBGrb->setTitle(QLatin1Char(' ') + LangQText(FLang, "UTIL_STN__GEN_MB_GRB") +
                      QLatin1Char(' '));
  FGenMBAddrLbl->setText(LangQText(FLang, "UTIL_STN_GEN_MB_ADDR_LBL"));
  // Labels are resized to their new text so that the layout below, and the hint's height, follow
  // the language.
  for (QLabel* l : {FGenLangLbl, FGenPortNameLbl, FGenPortBaudrateLbl, FGenPortEchoLbl,
                    FGenPortPaceLbl, FGenPortPaceHint, FGenNetLbl, FGenMBAddrLbl})
    l->adjustSize();

  // Buttons: centred in the panel, Cancel 20 from the right, OK 10 left of it.
  const int by = (FBtnPanel->height() - FCancelBtn->height()) / 2;
  // With a 385-wide panel and 24-high buttons, by = (40 − 24) / 2 = 8, Cancel sits at x 265 and OK
  // at x 155.
  FCancelBtn->move(FBtnPanel->width() - 20 - FCancelBtn->width(), by);
  FOkBtn->move(FCancelBtn->x() - 10 - FOkBtn->width(), by);

  // The page.
  const int pcw = FPageControl->width();
  FGenLangLbl->move(22, 10);
  // Right-aligned 38 pixels from the page edge and 3 above the label: with pcw 379 the list sits
  // at x 191, y 7.
  FGenLangCmb->move(pcw - FGenLangCmb->width() - 38, FGenLangLbl->y() - 3);
  const int groupWidth = pcw - 28;
  // The height is set at the end, once the position of the last row is known.
  FGenPortGrb->setGeometry(5, FGenLangLbl->y() + 30, groupWidth, 0);
  FGenPortNameLbl->move(25, 30);
  FGenPortBaudrateLbl->move(25, 60);
  // Lists end 15 pixels from the group's right edge: with groupWidth 351, a 100-wide list starts
  // at x 236.
  FGenPortNameCmb->move(groupWidth - FGenPortNameCmb->width() - 15, FGenPortNameLbl->y() - 3);
  FGenPortBaudrateCmb->move(groupWidth - FGenPortBaudrateCmb->width() - 15,
                            FGenPortBaudrateLbl->y() - 3);
  FGenPortEchoLbl->move(25, 90);
  FGenPortEchoCmb->move(groupWidth - FGenPortEchoCmb->width() - 15, FGenPortEchoLbl->y() - 3);
  FGenPortPaceLbl->move(25, 120);
  FGenPortPaceCmb->move(groupWidth - FGenPortPaceCmb->width() - 15, FGenPortPaceLbl->y() - 3);
  // geometry().bottom() is the last pixel row, so with the pace list at y 117 and 24 high, the
  // hint starts at 140 + 4 = 144.
  FGenPortPaceHint->move(25, FGenPortPaceCmb->geometry().bottom() + 4);
  // The gateway row depends on the hint's height, so a taller hint pushes it, and both groups,
  // down.
  const int netY = FGenPortPaceHint->geometry().bottom() + 8;
  FGenNetLbl->move(25, netY);
  // The row is packed from the right: port at x 281, host at 204 and kind at 88 for groupWidth
  // 351.
  FGenNetPortEdit->move(groupWidth - FGenNetPortEdit->width() - 15, netY - 3);
  FGenNetHostEdit->move(FGenNetPortEdit->x() - FGenNetHostEdit->width() - 4, netY - 3);
  FGenNetKindCmb->move(FGenNetHostEdit->x() - FGenNetKindCmb->width() - 4, netY - 3);
  // Closes the group 8 pixels under the gateway row.
  FGenPortGrb->resize(groupWidth, FGenNetKindCmb->geometry().bottom() + 8);
  // The gateway's row took the room the Modbus group had below it.
  FGenMBGrb->setGeometry(5, FGenPortGrb->geometry().bottom() + 1 + 4, groupWidth, 26 + 32);
  FGenMBAddrLbl->move(25, 26);
  FGenMBAddrEdit->move(groupWidth - FGenMBAddrEdit->width() - 15, FGenMBAddrLbl->y() - 3);
}

void TUtilSettingsForm::showEvent(QShowEvent* event) {
  // A refusal left over from an earlier showing must not stop the first OK.
  FAddrRefusalPending = false;
  // Texts and layout come first, then the values of FStn, which the launcher sets before the
  // dialog is shown.
  UpdateUI();
  LoadControls();
  // Each showing opens on the general page.
  FPageControl->setCurrentWidget(FGenSheet);
  QDialog::showEvent(event);
}

void TUtilSettingsForm::LoadControls() {
  // Language: every registered language; the stored one selected (none when the
  // stored code is not one of them).
  FGenLangCmb->clear();
  // Languages are listed in FLang's index order, which the language handler maps back to codes.
  for (std::int32_t i = 0; i < FLang.LangCount(); ++i)
    FGenLangCmb->addItem(QString::fromStdString(FLang.GetLangNameByIndex(i)));
  int langIndex = -1;
  // An unknown code makes GetLangIndexByCode throw ELangModuleError; the list then shows no
  // selection, and FStn keeps the code until the user picks one.
  try {
    langIndex = FLang.GetLangIndexByCode(static_cast<std::uint32_t>(FStn.Gen.Lang));
  } catch (const ELangModuleError&) {
    langIndex = -1;
  }
  FGenLangCmb->setCurrentIndex(langIndex);

  // Ports present now, each with its device; the stored one selected if present.
  FGenPortNameCmb->clear();
  const QString stored = QString::fromStdString(FStn.Gen.COMPort);
  int portIndex = -1;
  for (const auto& port : ListComPorts()) {
    const QString name = QString::fromStdString(port.Name);
    const QString device = QString::fromStdString(PathToUtf8(port.Device));
    // The device goes in as the item's data in Qt::UserRole, which is where the delegate reads it.
    FGenPortNameCmb->addItem(name, device);
    FGenPortNameCmb->setItemData(FGenPortNameCmb->count() - 1, device, Qt::ToolTipRole);
    // Names are compared exactly; a stored port that is not present now leaves portIndex at -1.
    if (name == stored)
      portIndex = FGenPortNameCmb->count() - 1;
  }
  // The network gateway, last: the stored gateway in its fields.
  FGenPortNameCmb->addItem(LangQText(FLang, "UTIL_STN_GEN_PORT_NET"));
  FGenPortNameCmb->setItemData(FGenPortNameCmb->count() - 1, true, Qt::UserRole + 1);
  // A stored choice equal to UtilNetPortChoice selects the network entry.
  if (stored.toStdString() == UtilNetPortChoice)
    portIndex = FGenPortNameCmb->count() - 1;
  // -1 shows an empty box; FStn.Gen.COMPort stays as stored until the user chooses.
  FGenPortNameCmb->setCurrentIndex(portIndex);
  // Without a readable NetPort, the fields show Modbus TCP, an empty host and NetModbusTcpPort.
  const std::optional<TNetPortName> net = ParseNetPortName(FStn.Gen.NetPort);
  FGenNetKindCmb->setCurrentIndex(net && net->Kind == TNetKind::RtuOverTcp ? 1 : 0);
  FGenNetHostEdit->setText(net ? QString::fromStdString(net->Host) : QString());
  FGenNetPortEdit->SetLockValue(net ? net->Port : NetModbusTcpPort);
  UpdateNetControls();

  // findText gives -1 for a rate not in the list, which shows no selection; FStn keeps the stored
  // rate.
  FGenPortBaudrateCmb->setCurrentIndex(
      FGenPortBaudrateCmb->findText(QString::number(FStn.Gen.COMBaudrate)));
  FGenMBAddrEdit->SetLockValue(FStn.Gen.MBAddress);
  // 1 present, 2 detect; any other stored value is none.
  const int echo = FStn.Gen.COMEcho;
  // Only the display is mapped; FStn.Gen.COMEcho keeps its stored value until a choice is made.
  FGenPortEchoCmb->setCurrentIndex(echo == 1 || echo == 2 ? echo : 0);
  // 1 the timer; any other stored value is the line.
  FGenPortPaceCmb->setCurrentIndex(FStn.Gen.COMPace == 1 ? 1 : 0);
}

void TUtilSettingsForm::UpdateNetControls() {
  // Reads the working copy, which is why the port handler stores its choice before calling this.
  const bool net = FStn.Gen.COMPort == UtilNetPortChoice;
  for (QWidget* w : std::initializer_list<QWidget*>{FGenNetLbl, FGenNetKindCmb, FGenNetHostEdit,
                                                    FGenNetPortEdit})
    w->setEnabled(net);
}

void TUtilSettingsForm::TakeNetPort() {
  // The host is trimmed, so a host of only spaces counts as empty.
  const std::string host = FGenNetHostEdit->text().trimmed().toStdString();
  const TNetKind kind =
      FGenNetKindCmb->currentIndex() == 1 ? TNetKind::RtuOverTcp : TNetKind::ModbusTcp;
  // The field's range, 1 to 65535, fits uint16_t.
  const auto port = static_cast<std::uint16_t>(FGenNetPortEdit->Value());
  // An empty host clears NetPort; otherwise the kind, host and port are joined into one text by
  // NetPortNameText.
  FStn.Gen.NetPort = host.empty() ? std::string() : NetPortNameText({kind, host, port});
}

void TUtilSettingsForm::RaiseClose() {
  if (FCloseFormEvent)
    FCloseFormEvent();
}

void TUtilSettingsForm::done(int result) {
  // Every close passes through done: OK's accept, Cancel's reject, Escape and the window's close
  // button. The callback runs once the dialog is hidden.
  QDialog::done(result);
  RaiseClose();
}

} // namespace qor
