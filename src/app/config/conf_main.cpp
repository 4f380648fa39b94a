/*
 * The configuration window shows an image of sensor parameters on pages of fields. It runs the
 * flows that fill that image from a file or the sensor, save or write it, convert its layout,
 * compare it and edit its characteristics. Values go from the image into fields through
 * UpdateFormDataFromMem, but only when the page mode asks for it. They come back through
 * UpdateFormDataToMem, which runs the writer bound to the changed control and then rechecks the
 * limit pairs and default marks. Sensor work is asynchronous: module callbacks drive FJob, which
 * tells a plain read from a compare or a step of a write sequence. FConfUIMode decides what is
 * enabled and shown.
 */
#include "conf_main.h"

#include "ConfStringGridExt.h"
#include "Edit_Float.h"
#include "Edit_Int.h"
#include "atomic_file.h"
#include "balloon_hint.h"
#include "com_names.h"
#include "conf_charact_form.h"
#include "conf_compare_form.h"
#include "conf_convert_form.h"
#include "conf_int_op.h"
#include "conf_main_lang.h"
#include "conf_opt_type.h"
#include "glyph.h"
#include "qor_application.h"
#include "qt_runtime.h"
#include "rom_param_text.h"
#include "sensor_identity.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "utf8_path.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qor {

namespace {

// One width shared by every list and numeric field on the pages, so the right-aligned controls
// line up in a column.
constexpr int ControlWidth = 200;

// The tree's nodes in the order they are built, which is also the order a selected
// node's position is remembered in across a language change.
enum TNode { ndSensor, ndInf, ndConfig, ndMeas, ndData, ndInt, ndCount };

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A text with %1..%9 filled in, as the language module formats it.
QString Fmt(const QString& text, std::initializer_list<QString> values) {
  // The values fill %1, %2 and so on in order. For example, "Error: %1" with {"x"} gives "Error:
  // x".
  std::vector<std::string> v;
  for (const QString& s : values)
    v.push_back(s.toStdString());
  return Q(FormatText(text.toStdString(), v));
}

} // namespace

// The order of construction matters. The sensor module needs its runtime, progress form and
// password prompt first. Every page must exist before SetLang sets their texts. Calc_En stays
// false until the first load, so the data page's example output is not computed over empty fields.
TConfMainForm::TConfMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("ConfMainForm"));
  // 1. Texts.
  FillLangModule(FLang, ConfMainLang());
  QFont f = font();
  f.setFamily(QStringLiteral("Tahoma"));
  f.setPixelSize(13);
  setFont(f);

  // 2. The sensor module with its dialogs, on the window thread.
  FRuntime = std::make_unique<TQtRuntime>();
  FPcsForm = new TPcsForm(this);
  FPasswordPrompt = std::make_unique<TPasswordPrompt>(this);
  // The module holds references to *FRuntime, *FPcsForm and *FPasswordPrompt, so those must
  // outlive it. The destructor resets FSensor first for that reason.
  FSensor = std::make_unique<TSensorModule>(*FRuntime, *FPcsForm, *FPasswordPrompt);
  SetQorSensorIdentity(*FSensor);
  // The module calls these around each of its operations. LockControls disables the window's own
  // controls between the two calls.
  FSensor->SetOn_SM_Lock_Control([this](TSensorModule&) { LockControls(true); });
  FSensor->SetOn_SM_Unlock_Control([this](TSensorModule&) { LockControls(false); });
  // The module reports the device's version here during an operation. CheckVer works out the
  // resulting modes but holds them until the operation succeeds.
  FSensor->SetOn_SM_Check_Ver([this](TSensorModule&, std::uint8_t dpv, std::uint8_t ver,
                                     std::uint8_t sub) { CheckVer(dpv, ver, sub); });
  FSensor->SetOn_SM_Read_All([this](TSensorModule&) { ReadAllDone(); });
  // A finished write takes the modes found by the version check. A finished read takes them in
  // ReadAllDone.
  FSensor->SetOn_SM_Write_ROM([this](TSensorModule&) { TakeDeviceModes(); });
  // A failure only sets flags while a device job runs. DeviceIdle then acts on them.
  FSensor->SetOn_SM_Error([this](TSensorModule&, std::int32_t) { DeviceError(); });
  FSensor->SetOn_SM_Idle([this](TSensorModule&) { DeviceIdle(); });

  // 3. The characteristic editor.
  FChForm = new TConfCharactForm(this);
  // The editor's applied data is written into the image by OnCharactData.
  FChForm->OnUpdateData = [this] { OnCharactData(); };

  // 4.
  FConfUIMode = {};
  // While Calc_En is false, Update_PG_Data skips its example output and UpdateForm skips the
  // Measurement and Data page updates.
  Calc_En = false;

  // 5. Frame, pages and their edits.
  JvBalloonHint1 = new TBalloonHint(this);
  CreateFrame();
  CreatePageInf();
  CreatePageMeas();
  CreatePageData();
  CreatePageInt();

  // 6. The image and the conversion dialog.
  FROM.SetOn_RM_Error([this](T_ROM_Module&, std::int32_t, const std::string& msg) {
    Message(TMsgKind::Error, T("STR_MAIN_FORM_ERROR") + QStringLiteral(": ") + Q(msg));
  });
  FROM.SetOn_RM_Convert_Error(
      [this](T_ROM_Module&, const std::string& msg) { Message(TMsgKind::Error, Q(msg)); });
  FConvForm = new TConfConvertForm(this);
  FConvForm->OnConvertEvent = [this] { OnConvert(); };
  // The dialog gets the window's own image by reference and edits it directly.
  FIntOPForm = new TConfIntOPForm(FROM, this);
  FCompareForm = new TConfCompareForm(this);
  FCompareForm->OnGoToField = [this](const std::string& param) { GoToField(param); };

  // 7. Language and enabling.
  SetLang(0);
  // The language from the general settings then replaces language 0. Each call refreshes every
  // text in the window.
  SetLang(FUtilGenStn.Lang);
  UpdateFormCtrl();

  // 9. The pages as far as the (empty) image allows.
  UpdateFormDataFromMem();
  Calc_En = true;
  Update_PG_Inf();
  Update_PG_Meas();
  Update_PG_Data();
  Update_PG_Int();
}

TConfMainForm::~TConfMainForm() {
  // The module goes first: it may still hold its dialogs.
  FSensor.reset();
}

// ---------------------------------------------------------------- building

void TConfMainForm::CreateFrame() {
  // The window has a fixed size of 800 by 600. A page taller than its area scrolls inside
  // PCG_ScrollBox.
  setFixedSize(800, 600);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  ToolBarMain = new QToolBar(this);
  ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
  ToolBarMain->setFixedHeight(60);
  ToolBarMain->setIconSize(QSize(32, 32));
  // Each tool button gets a window-level shortcut that clicks it. The key is remembered in
  // FButtonKeys so UpdateTexts can add it to the tooltip.
  auto button = [this](const char* name, const char* image, QKeySequence key,
                       void (TConfMainForm::*flow)()) {
    auto* b = new QToolButton(ToolBarMain);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ResourceIcon(QString::fromLatin1(image)));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 72 wide unless the caption needs more ("Conversion", "Конвертация").
    b->setMinimumSize(72, 56);
    b->setMaximumHeight(56);
    b->setFocusPolicy(Qt::TabFocus);
    // The key belongs to the window, not to the button: a button's caption set later
    // (every language change) would replace a shortcut of its own with its mnemonic.
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Key"));
    shortcut->setContext(Qt::WindowShortcut);
    // The shortcut is wired to click rather than to the flow, and click does nothing on a disabled
    // button. A shortcut therefore starts no flow that UpdateFormCtrl has disabled.
    connect(shortcut, &QShortcut::activated, b, &QToolButton::click);
    FButtonKeys[b] = key;
    // The flow is a member function pointer, called on this window.
    connect(b, &QToolButton::clicked, this, [this, flow] { (this->*flow)(); });
    ToolBarMain->addWidget(b);
    return b;
  };
  TLB_Btn_Open = button("TLB_Btn_Open", "TLB_Btn_Open", QKeySequence(Qt::CTRL | Qt::Key_O),
                        &TConfMainForm::OpenClick);
  TLB_Btn_Save = button("TLB_Btn_Save", "TLB_Btn_Save", QKeySequence(Qt::CTRL | Qt::Key_S),
                        &TConfMainForm::SaveClick);
  auto* spacer = new QWidget(ToolBarMain);
  spacer->setObjectName(QStringLiteral("TLB_Spacer1"));
  spacer->setFixedWidth(20);
  ToolBarMain->addWidget(spacer);
  TLB_Btn_Read = button("TLB_Btn_Read", "TLB_Btn_Read", QKeySequence(Qt::CTRL | Qt::Key_R),
                        &TConfMainForm::ReadClick);
  TLB_Btn_Write = button("TLB_Btn_Write", "TLB_Btn_Write", QKeySequence(Qt::CTRL | Qt::Key_W),
                         &TConfMainForm::WriteClick);
  TLB_Btn_Convert = button("TLB_Btn_Convert", "TLB_Btn_Convert", QKeySequence(Qt::CTRL | Qt::Key_K),
                           &TConfMainForm::ConvertClick);
  auto* spacer2 = new QWidget(ToolBarMain);
  spacer2->setObjectName(QStringLiteral("TLB_Spacer2"));
  spacer2->setFixedWidth(20);
  ToolBarMain->addWidget(spacer2);
  // The compare button is built by hand rather than through the helper: it has no shortcut, and it
  // opens its menu at once (InstantPopup) with the file and sensor choices. It reuses the Read
  // button's icon.
  TLB_Btn_Compare = new QToolButton(ToolBarMain);
  TLB_Btn_Compare->setObjectName(QStringLiteral("TLB_Btn_Compare"));
  TLB_Btn_Compare->setIcon(ResourceIcon(QStringLiteral("TLB_Btn_Read")));
  TLB_Btn_Compare->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  TLB_Btn_Compare->setMinimumSize(72, 56);
  TLB_Btn_Compare->setMaximumHeight(56);
  TLB_Btn_Compare->setFocusPolicy(Qt::TabFocus);
  TLB_Btn_Compare->setPopupMode(QToolButton::InstantPopup);
  auto* compareMenu = new QMenu(TLB_Btn_Compare);
  compareMenu->setObjectName(QStringLiteral("TLB_Menu_Compare"));
  TLB_Act_CompareFile = compareMenu->addAction(QString());
  TLB_Act_CompareFile->setObjectName(QStringLiteral("TLB_Act_CompareFile"));
  connect(TLB_Act_CompareFile, &QAction::triggered, this, [this] { CompareWithFileClick(); });
  TLB_Act_CompareSensor = compareMenu->addAction(QString());
  TLB_Act_CompareSensor->setObjectName(QStringLiteral("TLB_Act_CompareSensor"));
  connect(TLB_Act_CompareSensor, &QAction::triggered, this, [this] { CompareWithSensorClick(); });
  TLB_Btn_Compare->setMenu(compareMenu);
  ToolBarMain->addWidget(TLB_Btn_Compare);
  auto* options = new QWidget(ToolBarMain);
  options->setObjectName(QStringLiteral("TLB_Options"));
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->setContentsMargins(12, 2, 2, 2);
  optionsLayout->setSpacing(2);
  TLB_Chb_Backup = new QCheckBox(options);
  TLB_Chb_Backup->setObjectName(QStringLiteral("TLB_Chb_Backup"));
  // Connected to clicked rather than toggled: setChecked from code (as in SetUtilGenSettings)
  // emits no clicked, so only a user's click asks for a backup folder.
  connect(TLB_Chb_Backup, &QCheckBox::clicked, this, [this](bool on) { SetBackupEnabled(on); });
  optionsLayout->addWidget(TLB_Chb_Backup);
  TLB_Chb_Verify = new QCheckBox(options);
  TLB_Chb_Verify->setObjectName(QStringLiteral("TLB_Chb_Verify"));
  connect(TLB_Chb_Verify, &QCheckBox::clicked, this, [this](bool on) { SetVerifyEnabled(on); });
  optionsLayout->addWidget(TLB_Chb_Verify);
  ToolBarMain->addWidget(options);
  root->addWidget(ToolBarMain);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(4, 4, 4, 4);
  PCG_TreeView = new QTreeWidget(this);
  PCG_TreeView->setObjectName(QStringLiteral("PCG_TreeView"));
  PCG_TreeView->setFixedWidth(250);
  PCG_TreeView->setHeaderHidden(true);
  PCG_TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The signal also fires while RebuildTree clears and refills the tree. NodeSelected ignores
  // those calls through FTreeBuilding.
  connect(PCG_TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { NodeSelected(item); });
  body->addWidget(PCG_TreeView);

  PCG_ScrollBox = new QScrollArea(this);
  PCG_ScrollBox->setObjectName(QStringLiteral("PCG_ScrollBox"));
  PCG_ScrollBox->setWidgetResizable(true);
  PCG_ScrollBox->setFrameShape(QFrame::NoFrame);
  // The tab widget sits inside the scroll area, so a tall page scrolls rather than growing the
  // fixed-size window.
  PCG_PageControl = new QTabWidget;
  PCG_PageControl->setObjectName(QStringLiteral("PCG_PageControl"));
  PCG_ScrollBox->setWidget(PCG_PageControl);
  body->addWidget(PCG_ScrollBox, 1);
  root->addLayout(body, 1);

  auto page = [this](const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(w);
    l->addStretch(1); // the groups stand above it, at their natural height
    PCG_PageControl->addTab(w, QString());
    return w;
  };
  PG_Inf = page("PG_Inf");
  PG_Meas = page("PG_Meas");
  PG_Data = page("PG_Data");
  PG_Int = page("PG_Int");
  // Tab and tree follow each other: PageShown selects the page's node, and NodeSelected shows a
  // node's page. Each only sets what differs, so neither feeds back into the other.
  connect(PCG_PageControl, &QTabWidget::currentChanged, this, [this](int i) { PageShown(i); });
}

void TConfMainForm::AddToPage(QWidget* page, QWidget* w) {
  // Inserting before the last item keeps the stretch added by page() at the bottom. For example,
  // with one group and the stretch, count is 2 and the new widget goes to index 1, above the
  // stretch.
  auto* l = static_cast<QVBoxLayout*>(page->layout());
  l->insertWidget(l->count() - 1, w);
}

QGroupBox* TConfMainForm::Group(QWidget* page, const char* name) {
  auto* g = new QGroupBox(page);
  g->setObjectName(QString::fromLatin1(name));
  auto* grid = new QGridLayout(g);
  grid->setColumnStretch(0, 1);
  grid->setVerticalSpacing(4);
  AddToPage(page, g);
  return g;
}

QLabel* TConfMainForm::Row(QGroupBox* group, const char* labelName, QWidget* control) {
  auto* grid = static_cast<QGridLayout*>(group->layout());
  // The new row goes below the rows the grid already has.
  const int row = grid->rowCount();
  QLabel* label = nullptr;
  if (labelName) {
    label = new QLabel(group);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setBuddy(control);
    grid->addWidget(label, row, 0);
  }
  // The control is reparented to the group, because Combo, EditInt and EditFloat create their
  // widgets without a parent.
  control->setParent(group);
  // With a label, the control stands right-aligned in column 1. Without one (check boxes, radio
  // buttons, plain buttons), it spans both columns, left-aligned.
  grid->addWidget(control, row, labelName ? 1 : 0, 1, labelName ? 1 : 2,
                  labelName ? Qt::AlignRight : Qt::AlignLeft);
  // Returns null when no label name is given. Callers key FLabelIds only by rows that have a
  // label.
  return label;
}

QComboBox* TConfMainForm::Combo(const char* name) {
  auto* c = new QComboBox;
  c->setObjectName(QString::fromLatin1(name));
  c->setFixedWidth(ControlWidth);
  // activated fires only on the user's choice, not on setCurrentIndex. Loading the image into a
  // list therefore writes nothing back.
  connect(c, &QComboBox::activated, this, [this, c] { UpdateFormDataToMem(c); });
  return c;
}

TEditInt* TConfMainForm::EditInt(const char* name, TIntHintFormat hint) {
  auto* e = new TEditInt;
  e->setObjectName(QString::fromLatin1(name));
  e->setFixedWidth(ControlWidth);
  e->SetBalloonHint(JvBalloonHint1);
  e->SetBalloonHintFormat(hint);
  // The field itself is the key UpdateFormDataToMem looks up in FWriters.
  e->SetOnChangeValue([this, e] { UpdateFormDataToMem(e); });
  // Kept in FEditInts so UpdateTexts can hand the language to every integer field.
  FEditInts << e;
  return e;
}

TEditFloat* TConfMainForm::EditFloat(const char* name, int decimals, TFloatHintFormat hint) {
  auto* e = new TEditFloat;
  e->setObjectName(QString::fromLatin1(name));
  e->setFixedWidth(ControlWidth);
  e->SetPrecision(decimals);
  e->SetBalloonHintPrecision(decimals);
  // The parameters are single precision: a typed value is rounded to what the image
  // stores, and shown as such.
  e->SetSingle(true);
  e->SetBalloonHint(JvBalloonHint1);
  e->SetBalloonHintFormat(hint);
  e->SetOnChangeValue([this, e] { UpdateFormDataToMem(e); });
  FEditFloats << e;
  return e;
}

void TConfMainForm::Bind(QObject* control, std::function<void()> writer) {
  // One writer per control. Binding a control again replaces its earlier writer.
  FWriters[control] = std::move(writer);
}

void TConfMainForm::CreatePageInf() {
  auto label = [](QGroupBox* g, const char* name) {
    auto* l = new QLabel(g);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setFocusPolicy(Qt::TabFocus);
    // The layout's count before the add equals the number of labels already in the group. Each
    // label therefore takes the next row in column 0.
    static_cast<QGridLayout*>(g->layout())->addWidget(l, g->layout()->count(), 0);
    return l;
  };
  QGroupBox* g1 = Group(PG_Inf, "PG_Inf_GroupBox1");
  // FGroupIds maps each group to its title id. UpdateTexts sets every title from it.
  FGroupIds[g1] = "STR_PCG_PG_INF_GB1";
  PG_Inf_Label1 = label(g1, "PG_Inf_Label1");
  PG_Inf_Label2 = label(g1, "PG_Inf_Label2");
  PG_Inf_Label3 = label(g1, "PG_Inf_Label3");
  QGroupBox* g2 = Group(PG_Inf, "PG_Inf_GroupBox2");
  FGroupIds[g2] = "STR_PCG_PG_INF_GB2";
  PG_Inf_Label6 = label(g2, "PG_Inf_Label6");
  PG_Inf_Label4 = label(g2, "PG_Inf_Label4");
  PG_Inf_Label5 = label(g2, "PG_Inf_Label5");
}

void TConfMainForm::CreatePageMeas() {
  QGroupBox* g1 = Group(PG_Meas, "PG_Meas_GroupBox1");
  FGroupIds[g1] = "STR_PCG_PG_MEAS_GB1";
  PG_Meas_ComboBox1 = Combo("PG_Meas_ComboBox1");
  // Labels whose caption only follows the language are kept just in FLabelIds. Labels that
  // Update_PG_Meas hides or retitles also go into a member.
  FLabelIds[Row(g1, "PG_Meas_Label1", PG_Meas_ComboBox1)] = "STR_PCG_PG_MEAS_SPEEDMODE_LB";
  PG_Meas_ComboBox2 = Combo("PG_Meas_ComboBox2");
  PG_Meas_Label2 = Row(g1, "PG_Meas_Label2", PG_Meas_ComboBox2);
  FLabelIds[PG_Meas_Label2] = "STR_PCG_PG_MEAS_SPEEDNUM_LB";
  PG_Meas_Button1 = new QPushButton;
  PG_Meas_Button1->setObjectName(QStringLiteral("PG_Meas_Button1"));
  PG_Meas_Button1->setFixedWidth(ControlWidth);
  // FButtonIds holds the buttons and check boxes whose caption comes from an id.
  FButtonIds[PG_Meas_Button1] = "STR_PCG_PG_MEAS_SPEED_BT";
  {
    auto* grid = static_cast<QGridLayout*>(g1->layout());
    PG_Meas_Button1->setParent(g1);
    // The button goes in column 1 of a new row with no label, beneath the liquid list.
    grid->addWidget(PG_Meas_Button1, grid->rowCount(), 1, Qt::AlignRight);
  }
  connect(PG_Meas_Button1, &QPushButton::clicked, this, [this] { SpeedCharactClick(); });

  QGroupBox* g2 = Group(PG_Meas, "PG_Meas_GroupBox2");
  FGroupIds[g2] = "STR_PCG_PG_MEAS_GB2";
  PG_Meas_EditInt1 = EditInt("PG_Meas_EditInt1");
  FLabelIds[Row(g2, "PG_Meas_Label3", PG_Meas_EditInt1)] = "STR_PCG_PG_MEAS_DISTMIN_LB";
  PG_Meas_EditInt2 = EditInt("PG_Meas_EditInt2");
  PG_Meas_Label4 = Row(g2, "PG_Meas_Label4", PG_Meas_EditInt2);
  FLabelIds[PG_Meas_Label4] = "STR_PCG_PG_MEAS_DISTMAX_LB";
  PG_Meas_ComboBox3 = Combo("PG_Meas_ComboBox3");
  FLabelIds[Row(g2, "PG_Meas_Label5", PG_Meas_ComboBox3)] = "STR_PCG_PG_MEAS_TANKTYPE_LB";

  QGroupBox* g3 = Group(PG_Meas, "PG_Meas_GroupBox3");
  FGroupIds[g3] = "STR_PCG_PG_MEAS_GB3";
  PG_Meas_ComboBox4 = Combo("PG_Meas_ComboBox4");
  FLabelIds[Row(g3, "PG_Meas_Label6", PG_Meas_ComboBox4)] = "STR_PCG_PG_MEAS_VOLMODE_LB";
  PG_Meas_Button2 = new QPushButton;
  PG_Meas_Button2->setObjectName(QStringLiteral("PG_Meas_Button2"));
  PG_Meas_Button2->setFixedWidth(ControlWidth);
  FButtonIds[PG_Meas_Button2] = "STR_PCG_PG_MEAS_VOLDATA_BT";
  PG_Meas_Label7 = Row(g3, "PG_Meas_Label7", PG_Meas_Button2);
  connect(PG_Meas_Button2, &QPushButton::clicked, this, [this] { VolumeCharactClick(); });

  // The stored value is the list index plus the offset. For example, Calc_US_Speed_Number's list
  // starts at 1, so choosing index 0 writes 1.
  auto write = [this](const char* param, QComboBox* c, int offset) {
    ConfWriteParam(FROM, param, c->currentIndex() + offset);
  };
  // Writers whose value decides which rows or buttons apply run Update_PG_Meas after writing.
  Bind(PG_Meas_ComboBox1, [=, this] {
    write("Calc_US_Speed_Mode", PG_Meas_ComboBox1, 0);
    Update_PG_Meas();
  });
  Bind(PG_Meas_ComboBox2, [=, this] { write("Calc_US_Speed_Number", PG_Meas_ComboBox2, 1); });
  Bind(PG_Meas_ComboBox3, [=, this] {
    write("Calc_Dist_Tank_Type", PG_Meas_ComboBox3, 0);
    Update_PG_Meas();
  });
  Bind(PG_Meas_ComboBox4, [=, this] {
    write("Calc_Vol_Mode", PG_Meas_ComboBox4, 0);
    Update_PG_Meas();
  });
  Bind(PG_Meas_EditInt1,
       [this] { ConfWriteParam(FROM, "Calc_Dist_Min", PG_Meas_EditInt1->HeldValue()); });
  Bind(PG_Meas_EditInt2,
       [this] { ConfWriteParam(FROM, "Calc_Dist_Max", PG_Meas_EditInt2->HeldValue()); });
}

void TConfMainForm::CreatePageData() {
  auto* top = new QGroupBox(PG_Data);
  top->setObjectName(QStringLiteral("PG_Data_Panel1"));
  top->setFlat(true);
  auto* grid = new QGridLayout(top);
  grid->setColumnStretch(0, 1);
  grid->setContentsMargins(9, 0, 9, 0);
  AddToPage(PG_Data, top);
  PG_Data_ComboBox1 = Combo("PG_Data_ComboBox1");
  FLabelIds[Row(top, "PG_Data_Label1", PG_Data_ComboBox1)] = "STR_PCG_PG_DATA_DATATYPE_LB";

  auto radio = [this](const char* name) {
    auto* r = new QRadioButton;
    r->setObjectName(QString::fromLatin1(name));
    connect(r, &QRadioButton::clicked, this, [this, r] { UpdateFormDataToMem(r); });
    return r;
  };
  QGroupBox* g1 = Group(PG_Data, "PG_Data_GroupBox1");
  FGroupIds[g1] = "STR_PCG_PG_DATA_GB1";
  PG_Data_RadioButton1 = radio("PG_Data_RadioButton1");
  Row(g1, nullptr, PG_Data_RadioButton1);
  PG_Data_RadioButton2 = radio("PG_Data_RadioButton2");
  Row(g1, nullptr, PG_Data_RadioButton2);
  PG_Data_EditFloat1 = EditFloat("PG_Data_EditFloat1", 5, hfFloatNo);
  FLabelIds[Row(g1, "PG_Data_Label2", PG_Data_EditFloat1)] = "STR_PCG_PG_DATA_FACTOR_LB1";
  PG_Data_EditFloat2 = EditFloat("PG_Data_EditFloat2", 5, hfFloatNo);
  FLabelIds[Row(g1, "PG_Data_Label3", PG_Data_EditFloat2)] = "STR_PCG_PG_DATA_FACTOR_LB2";

  QGroupBox* g2 = Group(PG_Data, "PG_Data_GroupBox2");
  FGroupIds[g2] = "STR_PCG_PG_DATA_GB2";
  PG_Data_RadioButton3 = radio("PG_Data_RadioButton3");
  Row(g2, nullptr, PG_Data_RadioButton3);
  PG_Data_RadioButton4 = radio("PG_Data_RadioButton4");
  Row(g2, nullptr, PG_Data_RadioButton4);
  PG_Data_EditFloat3 = EditFloat("PG_Data_EditFloat3", 5, hfFloatMin);
  FLabelIds[Row(g2, "PG_Data_Label4", PG_Data_EditFloat3)] = "STR_PCG_PG_DATA_MIN_LB";
  PG_Data_EditFloat4 = EditFloat("PG_Data_EditFloat4", 5, hfFloatMin);
  FLabelIds[Row(g2, "PG_Data_Label5", PG_Data_EditFloat4)] = "STR_PCG_PG_DATA_MAX_LB";

  QGroupBox* g3 = Group(PG_Data, "PG_Data_GroupBox3");
  FGroupIds[g3] = "STR_PCG_PG_DATA_GB3";
  // The example input belongs to no parameter. It lies between 0 and 1000000, and its writer only
  // recomputes the example output.
  PG_Data_EditFloat5 = EditFloat("PG_Data_EditFloat5", 5, hfFloatMin);
  PG_Data_EditFloat5->SetMaxValue(1000000);
  PG_Data_EditFloat5->SetMinValue(0);
  PG_Data_EditFloat5->SetLockValue(100);
  PG_Data_Label6 = Row(g3, "PG_Data_Label6", PG_Data_EditFloat5);
  PG_Data_EditFloat6 = EditFloat("PG_Data_EditFloat6", 5, hfFloatNo);
  // The result field has no change handler and is read only. Update_PG_Data sets its value.
  PG_Data_EditFloat6->SetOnChangeValue({});
  PG_Data_EditFloat6->SetMaxValue(1000000);
  PG_Data_EditFloat6->SetMinValue(0);
  PG_Data_EditFloat6->setReadOnly(true);
  FLabelIds[Row(g3, "PG_Data_Label7", PG_Data_EditFloat6)] = "STR_PCG_PG_DATA_EXAMPLE_LB2";

  Bind(PG_Data_ComboBox1, [this] {
    ConfWriteParam(FROM, "Out_Data_Data_Type", PG_Data_ComboBox1->currentIndex() + 1);
    Update_PG_Data();
  });
  for (QRadioButton* r :
       {PG_Data_RadioButton1, PG_Data_RadioButton2, PG_Data_RadioButton3, PG_Data_RadioButton4})
    Bind(r, [this] {
      // The conversion type packs the two option groups into two bits. Bit 0 is set unless
      // RadioButton1 is checked, and bit 1 is set when RadioButton4 is checked. For example,
      // RadioButton2 with RadioButton4 writes 1 + 2 = 3, and RadioButton1 with RadioButton3 writes
      // 0.
      const int c =
          (PG_Data_RadioButton1->isChecked() ? 0 : 1) + (PG_Data_RadioButton4->isChecked() ? 2 : 0);
      ConfWriteParam(FROM, "Out_Data_Conv_Type", c);
      Update_PG_Data();
    });
  const std::pair<TEditFloat*, const char*> floats[] = {{PG_Data_EditFloat1, "Out_Data_Factor_000"},
                                                        {PG_Data_EditFloat2, "Out_Data_Factor_001"},
                                                        {PG_Data_EditFloat3, "Out_Data_Min"},
                                                        {PG_Data_EditFloat4, "Out_Data_Max"}};
  for (auto [edit, param] : floats)
    Bind(edit, [this, e = edit, p = param] {
      ConfWriteParam(FROM, p, e->HeldValue());
      Update_PG_Data();
    });
  Bind(PG_Data_EditFloat5, [this] { Update_PG_Data(); });
}

void TConfMainForm::CreatePageInt() {
  auto* top = new QGroupBox(PG_Int);
  top->setObjectName(QStringLiteral("PG_Int_Panel1"));
  top->setFlat(true);
  auto* grid = new QGridLayout(top);
  grid->setColumnStretch(0, 1);
  grid->setContentsMargins(9, 0, 9, 0);
  AddToPage(PG_Int, top);
  PG_Int_ComboBox1 = Combo("PG_Int_ComboBox1");
  FLabelIds[Row(top, "PG_Int_Label1", PG_Int_ComboBox1)] = "STR_PCG_PG_INT_MODE_LB";

  // These read-only lines repeat the data type chosen on the data page. UpdateFormDataFromMem and
  // Update_PG_Data fill them.
  auto readOnly = [](const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFixedWidth(ControlWidth);
    return e;
  };
  auto check = [this](const char* name) {
    auto* c = new QCheckBox;
    c->setObjectName(QString::fromLatin1(name));
    connect(c, &QCheckBox::clicked, this, [this, c] { UpdateFormDataToMem(c); });
    return c;
  };

  // The order of the groups is the order they stand in whichever of them are visible.
  PG_Int_GroupBox1 = Group(PG_Int, "PG_Int_GroupBox1");
  FGroupIds[PG_Int_GroupBox1] = "STR_PCG_PG_INT_GB1";
  PG_Int_ComboBox2 = Combo("PG_Int_ComboBox2");
  // ConfBaudRates gives each entry's shown text. The list index equals the table index, which the
  // writer uses to find the stored value.
  for (const TConfBaudRate& b : ConfBaudRates)
    PG_Int_ComboBox2->addItem(QString::fromLatin1(b.Shown));
  FLabelIds[Row(PG_Int_GroupBox1, "PG_Int_Label2", PG_Int_ComboBox2)] =
      "STR_PCG_PG_INT_RS485_BAUDRATE_LB";

  PG_Int_GroupBox3 = Group(PG_Int, "PG_Int_GroupBox3");
  FGroupIds[PG_Int_GroupBox3] = "STR_PCG_PG_INT_GB3";
  PG_Int_Edit1 = readOnly("PG_Int_Edit1");
  FLabelIds[Row(PG_Int_GroupBox3, "PG_Int_Label4", PG_Int_Edit1)] = "STR_PCG_PG_INT_OP_DATATYPE_LB";
  PG_Int_EditInt2 = EditInt("PG_Int_EditInt2");
  FLabelIds[Row(PG_Int_GroupBox3, "PG_Int_Label5", PG_Int_EditInt2)] = "STR_PCG_PG_INT_OP_ADR_LB";
  PG_Int_CheckBox1 = check("PG_Int_CheckBox1");
  FButtonIds[PG_Int_CheckBox1] = "STR_PCG_PG_INT_OP_ADRANY_CHB";
  Row(PG_Int_GroupBox3, nullptr, PG_Int_CheckBox1);
  PG_Int_Button1 = new QPushButton;
  PG_Int_Button1->setObjectName(QStringLiteral("PG_Int_Button1"));
  FButtonIds[PG_Int_Button1] = "STR_PCG_PG_INT_OP_ADVSETTINGS_BT";
  Row(PG_Int_GroupBox3, nullptr, PG_Int_Button1);
  connect(PG_Int_Button1, &QPushButton::clicked, this, [this] { IntOPClick(); });

  PG_Int_GroupBox2 = Group(PG_Int, "PG_Int_GroupBox2");
  FGroupIds[PG_Int_GroupBox2] = "STR_PCG_PG_INT_GB2";
  PG_Int_EditInt1 = EditInt("PG_Int_EditInt1");
  FLabelIds[Row(PG_Int_GroupBox2, "PG_Int_Label3", PG_Int_EditInt1)] = "STR_PCG_PG_INT_MB_ADR_LB";
  PG_Int_ComboBox3 = Combo("PG_Int_ComboBox3");
  for (const char* t : ConfMBDataTypes)
    PG_Int_ComboBox3->addItem(QString::fromLatin1(t));
  FLabelIds[Row(PG_Int_GroupBox2, "PG_Int_Label24", PG_Int_ComboBox3)] =
      "STR_PCG_PG_INT_MB_DATATYPE_LB";

  PG_Int_GroupBox4 = Group(PG_Int, "PG_Int_GroupBox4");
  FGroupIds[PG_Int_GroupBox4] = "STR_PCG_PG_INT_GB4";
  PG_Int_Edit2 = readOnly("PG_Int_Edit2");
  FLabelIds[Row(PG_Int_GroupBox4, "PG_Int_Label7", PG_Int_Edit2)] = "STR_PCG_PG_INT_IO_DATATYPE_LB";
  PG_Int_ComboBox5 = Combo("PG_Int_ComboBox5");
  FLabelIds[Row(PG_Int_GroupBox4, "PG_Int_Label8", PG_Int_ComboBox5)] = "STR_PCG_PG_INT_IO_MODE_LB";
  // TIntRow holds the address of the member pointer, so the loop below can store each new field
  // into its member.
  struct TIntRow {
    TEditInt** Edit;
    const char* EditName;
    const char* LabelName;
    const char* TextId;
  };
  const TIntRow ioRows[] = {
      {&PG_Int_EditInt4, "PG_Int_EditInt4", "PG_Int_Label9", "STR_PCG_PG_INT_IO_VALUEMIN_LB"},
      {&PG_Int_EditInt5, "PG_Int_EditInt5", "PG_Int_Label10", "STR_PCG_PG_INT_IO_VALUEMAX_LB"},
      {&PG_Int_EditInt6, "PG_Int_EditInt6", "PG_Int_Label11", "STR_PCG_PG_INT_IO_FM_MIN_LB"},
      {&PG_Int_EditInt7, "PG_Int_EditInt7", "PG_Int_Label12", "STR_PCG_PG_INT_IO_FM_MAX_LB"},
      {&PG_Int_EditInt9, "PG_Int_EditInt9", "PG_Int_Label14", "STR_PCG_PG_INT_IO_PWM_FREQ_LB"},
      {&PG_Int_EditInt10, "PG_Int_EditInt10", "PG_Int_Label15", "STR_PCG_PG_INT_IO_PWM_MIN_LB"},
      {&PG_Int_EditInt11, "PG_Int_EditInt11", "PG_Int_Label16", "STR_PCG_PG_INT_IO_PWM_MAX_LB"},
  };
  for (const TIntRow& r : ioRows) {
    *r.Edit = EditInt(r.EditName);
    FLabelIds[Row(PG_Int_GroupBox4, r.LabelName, *r.Edit)] = r.TextId;
  }

  PG_Int_GroupBox5 = Group(PG_Int, "PG_Int_GroupBox5");
  FGroupIds[PG_Int_GroupBox5] = "STR_PCG_PG_INT_GB5";
  PG_Int_CheckBox4 = check("PG_Int_CheckBox4");
  FButtonIds[PG_Int_CheckBox4] = "STR_PCG_PG_INT_ERROREN_CHB";
  Row(PG_Int_GroupBox5, nullptr, PG_Int_CheckBox4);
  const TIntRow errRows[] = {
      {&PG_Int_EditInt13, "PG_Int_EditInt13", "PG_Int_Label18", "STR_PCG_PG_INT_ERRORDELAY_LB"},
      {&PG_Int_EditInt8, "PG_Int_EditInt8", "PG_Int_Label13", "STR_PCG_PG_INT_IO_FM_ERROR_LB"},
      {&PG_Int_EditInt12, "PG_Int_EditInt12", "PG_Int_Label17", "STR_PCG_PG_INT_IO_PWM_ERROR_LB"},
  };
  for (const TIntRow& r : errRows) {
    *r.Edit = EditInt(r.EditName, r.Edit == &PG_Int_EditInt13 ? hfIntNo : hfIntMinMax);
    FLabelIds[Row(PG_Int_GroupBox5, r.LabelName, *r.Edit)] = r.TextId;
  }

  PG_Int_GroupBox6 = Group(PG_Int, "PG_Int_GroupBox6");
  FGroupIds[PG_Int_GroupBox6] = "STR_PCG_PG_INT_GB6";
  PG_Int_Edit3 = readOnly("PG_Int_Edit3");
  FLabelIds[Row(PG_Int_GroupBox6, "PG_Int_Label19", PG_Int_Edit3)] =
      "STR_PCG_PG_INT_IO_DATATYPE_LB";
  PG_Int_EditInt14 = EditInt("PG_Int_EditInt14");
  FLabelIds[Row(PG_Int_GroupBox6, "PG_Int_Label20", PG_Int_EditInt14)] =
      "STR_PCG_PG_INT_IO_VALUEMIN_LB";
  PG_Int_EditInt15 = EditInt("PG_Int_EditInt15");
  FLabelIds[Row(PG_Int_GroupBox6, "PG_Int_Label21", PG_Int_EditInt15)] =
      "STR_PCG_PG_INT_IO_VALUEMAX_LB";
  PG_Int_EditFloat1 = EditFloat("PG_Int_EditFloat1", 1, hfFloatMinMax);
  FLabelIds[Row(PG_Int_GroupBox6, "PG_Int_Label22", PG_Int_EditFloat1)] =
      "STR_PCG_PG_INT_IO_AO_MIN_LB";
  PG_Int_EditFloat2 = EditFloat("PG_Int_EditFloat2", 1, hfFloatMinMax);
  FLabelIds[Row(PG_Int_GroupBox6, "PG_Int_Label23", PG_Int_EditFloat2)] =
      "STR_PCG_PG_INT_IO_AO_MAX_LB";

  Bind(PG_Int_ComboBox1, [this] {
    // The list's first entry stores 1 (offset 1). The mode decides which groups Update_PG_Int
    // shows.
    ConfWriteParam(FROM, "Int_Mode", PG_Int_ComboBox1->currentIndex() + 1);
    Update_PG_Int();
  });
  Bind(PG_Int_ComboBox2, [this] {
    const int i = PG_Int_ComboBox2->currentIndex();
    // Index -1 (no entry chosen) writes nothing.
    if (i >= 0)
      ConfWriteParam(FROM, "Int_UART_Baudrate", ConfBaudRates[static_cast<std::size_t>(i)].Stored);
  });
  Bind(PG_Int_ComboBox3,
       [this] { ConfWriteParam(FROM, "Int_MB_Data_Type", PG_Int_ComboBox3->currentIndex()); });
  Bind(PG_Int_CheckBox1, [this] {
    ConfWriteParam(FROM, "Int_OP_Addr_Any_En", PG_Int_CheckBox1->isChecked() ? 1 : 0);
    // The address field is usable only while the any-address box is off.
    PG_Int_EditInt2->setEnabled(!PG_Int_CheckBox1->isChecked());
  });
  Bind(PG_Int_ComboBox5, [this] {
    ConfWriteParam(FROM, "Int_IO_Mode", PG_Int_ComboBox5->currentIndex() + 1);
    Update_PG_Int();
  });
  Bind(PG_Int_CheckBox4, [this] {
    const bool on = PG_Int_CheckBox4->isChecked();
    ConfWriteParam(FROM, "Int_Error_En", on ? 1 : 0);
    // The error delay, FM error and PWM error fields are usable only while the error output is on.
    for (TEditInt* e : {PG_Int_EditInt13, PG_Int_EditInt8, PG_Int_EditInt12})
      e->setEnabled(on);
  });
  const std::pair<TEditInt*, const char*> ints[] = {
      {PG_Int_EditInt1, "Int_MB_Address"},   {PG_Int_EditInt4, "Int_IO_Value_Min"},
      {PG_Int_EditInt5, "Int_IO_Value_Max"}, {PG_Int_EditInt6, "Int_IO_FM_Min"},
      {PG_Int_EditInt7, "Int_IO_FM_Max"},    {PG_Int_EditInt8, "Int_IO_FM_Error"},
      {PG_Int_EditInt9, "Int_IO_PWM_Freq"},  {PG_Int_EditInt10, "Int_IO_PWM_Min"},
      {PG_Int_EditInt11, "Int_IO_PWM_Max"},  {PG_Int_EditInt12, "Int_IO_PWM_Error"},
      {PG_Int_EditInt13, "Int_Error_Delay"}, {PG_Int_EditInt14, "Int_AO_Value_Min"},
      {PG_Int_EditInt15, "Int_AO_Value_Max"}};
  for (auto [edit, param] : ints)
    Bind(edit, [this, e = edit, p = param] { ConfWriteParam(FROM, p, e->HeldValue()); });
  // The extended addresses follow the address only when it changes: a confirmed field
  // that was not changed leaves addresses the image got elsewhere as they are.
  Bind(PG_Int_EditInt2, [this] {
    // The stored value is compared before and after, not the typed text. For example, confirming 5
    // over a stored 5 writes 5 but leaves the extended addresses alone.
    const auto before = ConfReadParam(FROM, "Int_OP_Address");
    ConfWriteParam(FROM, "Int_OP_Address", PG_Int_EditInt2->HeldValue());
    const auto after = ConfReadParam(FROM, "Int_OP_Address");
    if (before && after && before->Value != after->Value)
      UpdateExtAddresses();
  });
  Bind(PG_Int_EditFloat1,
       [this] { ConfWriteParam(FROM, "Int_AO_Volt_Min", PG_Int_EditFloat1->HeldValue()); });
  Bind(PG_Int_EditFloat2,
       [this] { ConfWriteParam(FROM, "Int_AO_Volt_Max", PG_Int_EditFloat2->HeldValue()); });
}

// ---------------------------------------------------------------- texts

QString TConfMainForm::T(const char* id) const {
  return Q(FLang.GetStr(id));
}

void TConfMainForm::SetUtilGenSettings(const TUtilGenSettings& value) {
  FUtilGenStn = value;
  TLB_Chb_Backup->setChecked(value.ConfBackupEn);
  TLB_Chb_Verify->setChecked(value.ConfVerifyEn);
  // SetLang runs last, so every text is refreshed with the new settings, including the backup
  // box's tooltip that names the folder.
  SetLang(value.Lang);
}

int TConfMainForm::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TConfMainForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  // The sensor module and the image take the language too, so their own messages match the window.
  if (FSensor)
    FSensor->SetLang(static_cast<std::uint32_t>(code));
  FROM.SetLang(static_cast<std::uint32_t>(code));
  UpdateForm();
  // An open compare list keeps its rows and speaks the new language.
  FillCompare();
  // So does an open characteristic editor, with its tank calculator and their input.
  if (FChForm && FChForm->isVisible()) {
    CharactTexts();
    FChForm->SetLang(code);
  }
}

void TConfMainForm::UpdateForm() {
  UpdateTexts();
  RebuildTree();
  ShowInfTexts();
  // The parts that show values in words follow the language too.
  if (Calc_En) {
    Update_PG_Meas();
    Update_PG_Data();
  }
  // The marks' tooltips name the factory setting in words (a list's entry).
  MarkDefaults();
}

void TConfMainForm::UpdateTexts() {
  setWindowTitle(T("STR_MAIN_FORM_NAME"));
  TLB_Btn_Open->setText(T("STR_TLB_BTN_OPEN"));
  TLB_Btn_Save->setText(T("STR_TLB_BTN_SAVE"));
  TLB_Btn_Read->setText(T("STR_TLB_BTN_READ"));
  TLB_Btn_Write->setText(T("STR_TLB_BTN_WRITE"));
  TLB_Btn_Convert->setText(T("STR_TLB_BTN_CONVERT"));
  TLB_Btn_Compare->setText(T("STR_TLB_BTN_COMPARE"));
  // The tooltip names the button's key.
  for (auto [button, key] : FButtonKeys)
    button->setToolTip(button->text() + QStringLiteral(" (") +
                       key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
  TLB_Act_CompareFile->setText(T("STR_TLB_ACT_COMPARE_FILE"));
  TLB_Act_CompareSensor->setText(T("STR_TLB_ACT_COMPARE_SENSOR"));
  TLB_Btn_Compare->menu()->setAccessibleName(T("STR_TLB_BTN_COMPARE"));
  TLB_Btn_Compare->menu()->setTitle(T("STR_TLB_BTN_COMPARE"));
  UpdateOptionTexts();
  for (auto [label, id] : FLabelIds)
    label->setText(T(id));
  for (auto [button, id] : FButtonIds)
    button->setText(T(id));
  for (auto [group, id] : FGroupIds)
    group->setTitle(QStringLiteral(" ") + T(id) + QStringLiteral(" "));
  PG_Meas_Label7->setText(T("STR_PCG_PG_MEAS_VOLDATA_LB") + QStringLiteral(" (") +
                          T("STR_PCG_UNITS_VOLUME_L") + QStringLiteral("/") +
                          T("STR_PCG_UNITS_DISTANCE_MM") + QStringLiteral(")"));
  PG_Data_RadioButton2->setText(T("STR_PCG_PG_DATA_FACTOR_RB2") +
                                QStringLiteral(": Y(X) = K0 + K1*X"));
  PG_Data_RadioButton1->setText(T("STR_PCG_PG_DATA_FACTOR_RB1"));
  PG_Data_RadioButton3->setText(T("STR_PCG_PG_DATA_CONVTYPE_RB1"));
  PG_Data_RadioButton4->setText(T("STR_PCG_PG_DATA_CONVTYPE_RB2"));

  // Lists: the entries again, the selection kept by index.
  auto fill = [this](QComboBox* c, std::initializer_list<const char*> ids,
                     const QString& suffix = {}) {
    // clear() drops the selection, so the index is saved and restored. An index of -1 (nothing
    // chosen) stays -1.
    const int i = c->currentIndex();
    c->clear();
    for (const char* id : ids)
      c->addItem(T(id) + suffix);
    c->setCurrentIndex(i);
  };
  fill(PG_Meas_ComboBox1, {"STR_PCG_PG_MEAS_SPEEDMODE_CB0", "STR_PCG_PG_MEAS_SPEEDMODE_CB1",
                           "STR_PCG_PG_MEAS_SPEEDMODE_CB2"});
  fill(PG_Meas_ComboBox2,
       {"STR_LIQUID_NAME_01", "STR_LIQUID_NAME_02", "STR_LIQUID_NAME_03", "STR_LIQUID_NAME_04",
        "STR_LIQUID_NAME_05", "STR_LIQUID_NAME_06", "STR_LIQUID_NAME_07"});
  fill(PG_Meas_ComboBox3, {"STR_TYPETANK_NAME_00", "STR_TYPETANK_NAME_01"});
  fill(PG_Meas_ComboBox4, {"STR_PCG_PG_MEAS_VOLMODE_CB_0", "STR_PCG_PG_MEAS_VOLMODE_CB_1",
                           "STR_PCG_PG_MEAS_VOLMODE_CB_2"});
  {
    const int i = PG_Data_ComboBox1->currentIndex();
    PG_Data_ComboBox1->clear();
    // Each data type entry joins the type's name and its unit with a comma.
    const std::pair<const char*, const char*> types[] = {
        {"STR_PCG_PG_DATA_DATATYPE_CB_1", "STR_PCG_UNITS_TIME_US"},
        {"STR_PCG_PG_DATA_DATATYPE_CB_2", "STR_PCG_UNITS_DISTANCE_MM"},
        {"STR_PCG_PG_DATA_DATATYPE_CB_3", "STR_PCG_UNITS_VOLUME_L"}};
    for (auto [name, unit] : types)
      PG_Data_ComboBox1->addItem(T(name) + QStringLiteral(", ") + T(unit));
    PG_Data_ComboBox1->setCurrentIndex(i);
  }
  fill(PG_Int_ComboBox1,
       {"STR_PCG_PG_INT_MODE_CB_1", "STR_PCG_PG_INT_MODE_CB_2", "STR_PCG_PG_INT_MODE_CB_3"});
  fill(PG_Int_ComboBox5, {"STR_PCG_PG_INT_IO_MODE_CB_1", "STR_PCG_PG_INT_IO_MODE_CB_2"});

  const auto lang = FLang.GetLangCodeCur();
  // The numeric fields keep a language of their own for their texts and are switched here.
  for (TEditInt* e : FEditInts)
    e->SetLang(lang);
  for (TEditFloat* e : FEditFloats)
    e->SetLang(lang);
  // The tab indexes follow the order in which page() created the pages: Inf, Meas, Data, Int.
  PCG_PageControl->setTabText(0, T("STR_PCG_PG_INF"));
  PCG_PageControl->setTabText(1, T("STR_PCG_PG_MEAS"));
  PCG_PageControl->setTabText(2, T("STR_PCG_PG_DATA"));
  PCG_PageControl->setTabText(3, T("STR_PCG_PG_INT"));
}

void TConfMainForm::RebuildTree() {
  // The position of the selected node, in the order the nodes are built.
  int selected = -1;
  {
    // Positions count nodes in iterator order: root 0, Information 1, Configuration 2, Measurement
    // 3, Data 4, Interface 5. This matches TNode.
    int i = 0;
    for (QTreeWidgetItemIterator it(PCG_TreeView); *it; ++it, ++i)
      if (*it == PCG_TreeView->currentItem())
        selected = i;
  }
  // While FTreeBuilding is true, NodeSelected ignores the signals that clear() and the new items
  // raise.
  FTreeBuilding = true;
  PCG_TreeView->clear();
  auto node = [](QTreeWidgetItem* parent, const QString& text, QWidget* page) {
    auto* n = new QTreeWidgetItem(parent, QStringList{text});
    // Each node keeps its page pointer as UserRole data. The root and configuration nodes keep
    // null, so selecting them changes no page.
    n->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(page)));
    return n;
  };
  auto* root = new QTreeWidgetItem(PCG_TreeView, QStringList{T("STR_PCG_NODE_SENSOR")});
  node(root, T("STR_PCG_PG_INF"), PG_Inf);
  QTreeWidgetItem* config = node(root, T("STR_PCG_NODE_CONFIG"), nullptr);
  node(config, T("STR_PCG_PG_MEAS"), PG_Meas);
  node(config, T("STR_PCG_PG_DATA"), PG_Data);
  node(config, T("STR_PCG_PG_INT"), PG_Int);
  PCG_TreeView->expandAll();
  FTreeBuilding = false;

  // On the first build nothing was selected, and the Information node (position 1) is chosen.
  const int target = selected < 0 ? static_cast<int>(ndInf) : selected;
  int i = 0;
  for (QTreeWidgetItemIterator it(PCG_TreeView); *it; ++it, ++i)
    if (i == target) {
      PCG_TreeView->setCurrentItem(*it);
      break;
    }
}

// ---------------------------------------------------------------- navigation

void TConfMainForm::NodeSelected(QTreeWidgetItem* item) {
  if (FTreeBuilding || !item)
    return;
  auto* page = static_cast<QWidget*>(item->data(0, Qt::UserRole).value<void*>());
  // A disabled page is not shown. The tab stays where it was while the tree marks the chosen node.
  if (page && page->isEnabled())
    PCG_PageControl->setCurrentWidget(page);
}

void TConfMainForm::PageShown(int index) {
  QWidget* page = PCG_PageControl->widget(index);
  for (QTreeWidgetItemIterator it(PCG_TreeView); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).value<void*>() == page) {
      // The item is set only when it differs, so the currentItemChanged it raises does not loop
      // back through NodeSelected.
      if (PCG_TreeView->currentItem() != *it)
        PCG_TreeView->setCurrentItem(*it);
      // A page with no node, or an index of -1, leaves the tree's selection as it was.
      return;
    }
}

void TConfMainForm::ShowPage(QWidget* page) {
  PCG_PageControl->setCurrentWidget(page);
  // If the page is already current, setCurrentWidget emits no currentChanged. PageShown is called
  // directly so the tree matches either way.
  PageShown(PCG_PageControl->currentIndex());
}

// ---------------------------------------------------------------- modes and pages

void TConfMainForm::UpdateFormCtrl() {
  // Save, write, convert and compare are enabled together. Open and read are not touched here.
  const bool buttons = ConfFileButtonsEnabled(FConfUIMode);
  TLB_Btn_Save->setEnabled(buttons);
  TLB_Btn_Write->setEnabled(buttons);
  TLB_Btn_Convert->setEnabled(buttons);
  TLB_Btn_Compare->setEnabled(buttons);
  const bool pages = ConfPagesEnabled(FConfUIMode);
  for (QWidget* p : {PG_Meas, PG_Data, PG_Int}) {
    p->setEnabled(pages);
    PCG_PageControl->setTabEnabled(PCG_PageControl->indexOf(p), pages);
  }
  PG_Inf->setEnabled(true);
  // If the tab in view was just disabled, the window falls back to the Information page, which was
  // enabled on the line above.
  if (!PCG_PageControl->currentWidget()->isEnabled())
    ShowPage(PG_Inf);
  MarkDefaults();
}

void TConfMainForm::LoadCombo(QComboBox* combo, const char* param, int offset) {
  if (const auto r = ConfReadParam(FROM, param)) {
    // The index is the stored value minus the offset. Out-of-range values select nothing (-1). For
    // example, Int_Mode 2 with offset 1 selects index 1, while a 7 in a three-entry list selects
    // none.
    const int i = static_cast<int>(r->Value) - offset;
    // A missing parameter leaves the list as it was.
    combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : -1);
  }
}

void TConfMainForm::LoadEdit(TEditNumBase* edit, const char* param) {
  ConfShowParam(*edit, FROM, param);
}

void TConfMainForm::SetChecked(QAbstractButton* button, bool checked) {
  // Shown, not written: a value the buttons cannot show (an Int_Error_En of 2) stays.
  button->setChecked(checked);
}

void TConfMainForm::UpdateFormDataFromMem() {
  if (FConfUIMode.PageOther != CONF_UIMODE_UPDATE)
    return;
  // Setting the mode back to idle makes each update request load the pages once.
  FConfUIMode.PageOther = CONF_UIMODE_IDLE;

  LoadCombo(PG_Meas_ComboBox1, "Calc_US_Speed_Mode", 0);
  // Update_PG_Meas runs once right after the speed mode, so the liquid list's visibility already
  // fits before the remaining values load, and again at the end for tank type and volume mode.
  Update_PG_Meas();
  LoadCombo(PG_Meas_ComboBox2, "Calc_US_Speed_Number", 1);
  LoadEdit(PG_Meas_EditInt1, "Calc_Dist_Min");
  LoadEdit(PG_Meas_EditInt2, "Calc_Dist_Max");
  LoadCombo(PG_Meas_ComboBox3, "Calc_Dist_Tank_Type", 0);
  LoadCombo(PG_Meas_ComboBox4, "Calc_Vol_Mode", 0);
  Update_PG_Meas();

  if (ConfReadParam(FROM, "Out_Data_Data_Type")) {
    LoadCombo(PG_Data_ComboBox1, "Out_Data_Data_Type", 1);
    // The three read-only type lines show the data list's entry text.
    for (QLineEdit* e : {PG_Int_Edit1, PG_Int_Edit2, PG_Int_Edit3})
      e->setText(PG_Data_ComboBox1->currentText());
    Update_PG_Data();
  }
  if (const auto c = ConfReadParam(FROM, "Out_Data_Conv_Type")) {
    const int v = static_cast<int>(c->Value);
    // Only values 0 to 3 check buttons. For example, 2 checks RadioButton1 and RadioButton4. Other
    // values leave both groups as they were.
    if (v >= 0 && v <= 3) {
      SetChecked((v & 1) ? PG_Data_RadioButton2 : PG_Data_RadioButton1, true);
      SetChecked((v & 2) ? PG_Data_RadioButton4 : PG_Data_RadioButton3, true);
    }
    Update_PG_Data();
  }
  LoadEdit(PG_Data_EditFloat1, "Out_Data_Factor_000");
  LoadEdit(PG_Data_EditFloat2, "Out_Data_Factor_001");
  LoadEdit(PG_Data_EditFloat3, "Out_Data_Min");
  LoadEdit(PG_Data_EditFloat4, "Out_Data_Max");

  LoadCombo(PG_Int_ComboBox1, "Int_Mode", 1);
  Update_PG_Int();
  // The stored baud value is turned into a list index by ConfBaudRateIndex.
  if (const auto b = ConfReadParam(FROM, "Int_UART_Baudrate"))
    PG_Int_ComboBox2->setCurrentIndex(
        static_cast<int>(ConfBaudRateIndex(static_cast<std::uint16_t>(b->Value))));
  LoadEdit(PG_Int_EditInt1, "Int_MB_Address");
  LoadCombo(PG_Int_ComboBox3, "Int_MB_Data_Type", 0);
  LoadEdit(PG_Int_EditInt2, "Int_OP_Address");
  if (const auto a = ConfReadParam(FROM, "Int_OP_Addr_Any_En")) {
    // Only a stored 1 shows as checked. The field is enabled only while the box is off.
    SetChecked(PG_Int_CheckBox1, a->Value == 1);
    PG_Int_EditInt2->setEnabled(!PG_Int_CheckBox1->isChecked());
  }
  LoadCombo(PG_Int_ComboBox5, "Int_IO_Mode", 1);
  Update_PG_Int();
  LoadEdit(PG_Int_EditInt4, "Int_IO_Value_Min");
  LoadEdit(PG_Int_EditInt5, "Int_IO_Value_Max");
  LoadEdit(PG_Int_EditInt6, "Int_IO_FM_Min");
  LoadEdit(PG_Int_EditInt7, "Int_IO_FM_Max");
  LoadEdit(PG_Int_EditInt8, "Int_IO_FM_Error");
  LoadEdit(PG_Int_EditInt9, "Int_IO_PWM_Freq");
  LoadEdit(PG_Int_EditInt10, "Int_IO_PWM_Min");
  LoadEdit(PG_Int_EditInt11, "Int_IO_PWM_Max");
  LoadEdit(PG_Int_EditInt12, "Int_IO_PWM_Error");
  if (const auto e = ConfReadParam(FROM, "Int_Error_En")) {
    SetChecked(PG_Int_CheckBox4, e->Value == 1);
    for (TEditInt* edit : {PG_Int_EditInt13, PG_Int_EditInt8, PG_Int_EditInt12})
      edit->setEnabled(PG_Int_CheckBox4->isChecked());
  }
  LoadEdit(PG_Int_EditInt13, "Int_Error_Delay");
  LoadEdit(PG_Int_EditInt14, "Int_AO_Value_Min");
  LoadEdit(PG_Int_EditInt15, "Int_AO_Value_Max");
  LoadEdit(PG_Int_EditFloat1, "Int_AO_Volt_Min");
  LoadEdit(PG_Int_EditFloat2, "Int_AO_Volt_Max");

  // Showing the image writes nothing into it: no value is rounded, clamped or derived
  // that the user did not change (the extended addresses included).
  CheckData();
  MarkDefaults();
}

void TConfMainForm::UpdateFormDataToMem(QObject* sender) {
  // A control with no writer (such as a list box without a binding) still triggers the checks and
  // marks below.
  if (const auto it = FWriters.find(sender); it != FWriters.end())
    it->second();
  CheckData();
  MarkDefaults();
}

bool TConfMainForm::CheckData() {
  // ConfCheckPairs gives one flag per limit pair. The edits array must list the pairs in the same
  // order.
  const auto pairs = ConfCheckPairs(FROM);
  const std::pair<TEditNumBase*, TEditNumBase*> edits[ConfLimitPairCount] = {
      {PG_Meas_EditInt1, PG_Meas_EditInt2},  {PG_Data_EditFloat3, PG_Data_EditFloat4},
      {PG_Int_EditInt4, PG_Int_EditInt5},    {PG_Int_EditInt6, PG_Int_EditInt7},
      {PG_Int_EditInt10, PG_Int_EditInt11},  {PG_Int_EditInt14, PG_Int_EditInt15},
      {PG_Int_EditFloat1, PG_Int_EditFloat2}};
  for (std::size_t i = 0; i < ConfLimitPairCount; ++i) {
    // A false flag puts error status 1 on both fields of its pair, and a true flag clears it to 0.
    // For example, a Calc_Dist_Min above Calc_Dist_Max marks both distance fields.
    const std::uint8_t mark = pairs[i] ? 0 : 1;
    edits[i].first->SetErrorStatus(mark);
    edits[i].second->SetErrorStatus(mark);
  }
  return ConfPairsInOrder(pairs);
}

void TConfMainForm::Update_PG_Meas() {
  auto value = [this](const char* p) {
    const auto r = ConfReadParam(FROM, p);
    // A missing parameter reads as -1 in these helpers.
    return r ? static_cast<std::int32_t>(r->Value) : -1;
  };
  // With no answer, visibility is left as it was. Otherwise the liquid list and its label show
  // when the answer is true, and the characteristic button shows when it is false.
  if (const auto list = ConfSpeedLiquidListShown(value("Calc_US_Speed_Mode"))) {
    PG_Meas_ComboBox2->setVisible(*list);
    PG_Meas_Label2->setVisible(*list);
    PG_Meas_Button1->setVisible(!*list);
  }
  // A null id leaves the maximum-distance label's text as it was.
  if (const char* id = ConfDistMaxLabelId(value("Calc_Dist_Tank_Type")))
    PG_Meas_Label4->setText(T(id));
  if (ConfReadParam(FROM, "Calc_Vol_Mode"))
    PG_Meas_Button2->setEnabled(ConfVolDataEnabled(value("Calc_Vol_Mode")));
}

void TConfMainForm::Update_PG_Data() {
  const auto typeRec = ConfReadParam(FROM, "Out_Data_Data_Type");
  // A missing type reads as 0. Type 0 has a name but no unit, so the example label gets no unit.
  // Values outside 0 to 3 change neither the example label nor the type lines.
  const int type = typeRec ? static_cast<int>(typeRec->Value) : 0;
  static const char* const units[] = {nullptr, "STR_PCG_UNITS_TIME_US", "STR_PCG_UNITS_DISTANCE_MM",
                                      "STR_PCG_UNITS_VOLUME_L"};
  static const char* const names[] = {
      "STR_PCG_PG_DATA_DATATYPE_CB_0", "STR_PCG_PG_DATA_DATATYPE_CB_1",
      "STR_PCG_PG_DATA_DATATYPE_CB_2", "STR_PCG_PG_DATA_DATATYPE_CB_3"};
  QString example = T("STR_PCG_PG_DATA_EXAMPLE_LB1");
  if (type >= 1 && type <= 3)
    example += QStringLiteral(", ") + T(units[type]);
  PG_Data_Label6->setText(example);
  if (type >= 0 && type <= 3)
    for (QLineEdit* e : {PG_Int_Edit1, PG_Int_Edit2, PG_Int_Edit3})
      e->setText(T(names[type]));

  const auto convRec = ConfReadParam(FROM, "Out_Data_Conv_Type");
  const int c = convRec ? static_cast<int>(convRec->Value) : 0;
  // ConfDataFields says which fields the conversion type uses. An empty answer leaves their
  // enabled state as it was.
  if (const auto fields = ConfDataFields(c)) {
    PG_Data_EditFloat1->setEnabled(fields->Factors);
    PG_Data_EditFloat2->setEnabled(fields->Factors);
    PG_Data_EditFloat3->setEnabled(fields->Range);
    PG_Data_EditFloat4->setEnabled(fields->Range);
  }
  // The example output waits for Calc_En. The labels and enabling above are updated even during
  // construction.
  if (!Calc_En)
    return;
  auto value = [this](const char* p) {
    const auto r = ConfReadParam(FROM, p);
    // A missing parameter reads as 0 for the example.
    return r ? static_cast<float>(r->Value) : 0.0f;
  };
  // The example comes from the conversion type, the example input and the four stored parameters
  // as floats. An empty answer leaves the result field as it was.
  if (const auto out = ConfExampleOutput(c, PG_Data_EditFloat5->Value(),
                                         value("Out_Data_Factor_000"), value("Out_Data_Factor_001"),
                                         value("Out_Data_Min"), value("Out_Data_Max")))
    PG_Data_EditFloat6->SetValue(*out);
}

void TConfMainForm::Update_PG_Int() {
  auto value = [this](const char* p) {
    const auto r = ConfReadParam(FROM, p);
    return r ? static_cast<std::int32_t>(r->Value) : -1;
  };
  const auto modeRec = ConfReadParam(FROM, "Int_Mode");
  const auto groups =
      ConfIntGroups(modeRec ? static_cast<std::int32_t>(modeRec->Value) : 0, value("Int_IO_Mode"));
  if (!groups)
    return;
  auto rows = [this](std::initializer_list<QWidget*> edits, std::optional<bool> visible) {
    // An empty answer for a set of rows leaves their visibility as it was.
    if (visible)
      for (QWidget* edit : edits)
        ShowRow(edit, *visible);
  };
  // The RS-485 flag shows or hides three groups at once.
  PG_Int_GroupBox1->setVisible(groups->Rs485);
  PG_Int_GroupBox2->setVisible(groups->Rs485);
  PG_Int_GroupBox3->setVisible(groups->Rs485);
  PG_Int_GroupBox4->setVisible(groups->Impulse);
  PG_Int_GroupBox5->setVisible(groups->ErrorOut);
  PG_Int_GroupBox6->setVisible(groups->Analog);
  rows({PG_Int_EditInt6, PG_Int_EditInt7}, groups->FMRows);
  rows({PG_Int_EditInt8}, groups->FMErrorRow);
  rows({PG_Int_EditInt9, PG_Int_EditInt10, PG_Int_EditInt11}, groups->PWMRows);
  rows({PG_Int_EditInt12}, groups->PWMErrorRow);
}

void TConfMainForm::Update_PG_Inf() {
  // Both languages at once: a later language change shows the same facts in the
  // other one, whatever the image or the sensor module hold by then.
  for (std::uint32_t lang = 0; lang < InfLangCount; ++lang) {
    // Each language keeps InfLabelCount texts. Slots 0 to 2 are the file lines, and 3 to 5 are the
    // serial number, firmware and configuration.
    std::array<QString, InfLabelCount>& t = FInfTexts[lang];
    if (FConfUIMode.InfFile == CONF_UIMODE_RESET) {
      const auto lines = ConfFileInfoBlank(lang);
      // RESET puts blank texts in place. UPDATE reads them from the image, and an empty answer
      // keeps the earlier lines. IDLE keeps what was shown.
      for (std::size_t i = 0; i < 3; ++i)
        t[i] = Q(lines[i]);
    } else if (FConfUIMode.InfFile == CONF_UIMODE_UPDATE) {
      if (const auto lines = ConfFileInfoText(FROM, lang))
        for (std::size_t i = 0; i < 3; ++i)
          t[i] = Q((*lines)[i]);
    }
    if (FConfUIMode.InfDevice == CONF_UIMODE_RESET) {
      const TConfDeviceInfo info = ConfDeviceInfoBlank(lang);
      t[3] = Q(*info.SerialNumber);
      t[4] = Q(info.Firmware);
      t[5] = Q(info.Config);
    } else if (FConfUIMode.InfDevice == CONF_UIMODE_UPDATE) {
      const TConfDeviceInfo info = ConfDeviceInfoText(FDeviceControl, FDeviceExt, lang);
      // A missing serial number keeps the earlier serial text, while the firmware and
      // configuration texts are replaced.
      if (info.SerialNumber)
        t[3] = Q(*info.SerialNumber);
      t[4] = Q(info.Firmware);
      t[5] = Q(info.Config);
    }
  }
  // Both modes go back to idle only after every language is filled, so a second call changes
  // nothing until a flow asks again.
  FConfUIMode.InfFile = CONF_UIMODE_IDLE;
  FConfUIMode.InfDevice = CONF_UIMODE_IDLE;
  ShowInfTexts();
}

void TConfMainForm::ShowInfTexts() {
  // A language code beyond the stored ones shows the last stored language.
  const std::uint32_t lang = std::min<std::uint32_t>(FLang.GetLangCodeCur(), InfLangCount - 1);
  // The labels are listed in slot order: Label6 holds slot 3, and Label4 and Label5 follow it.
  const std::array<QLabel*, InfLabelCount> labels = {PG_Inf_Label1, PG_Inf_Label2, PG_Inf_Label3,
                                                     PG_Inf_Label6, PG_Inf_Label4, PG_Inf_Label5};
  for (std::size_t i = 0; i < InfLabelCount; ++i)
    labels[i]->setText(FInfTexts[lang][i]);
}

// ---------------------------------------------------------------- flows

void TConfMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous())
    return;
  // Every show starts from an empty image; the parameter pages are closed until a
  // flow fills them. A window shown again while the sensor module still reads or
  // writes goes on with its image: the operation's result belongs to it.
  if (FSensor->SM_Status() == st_SM_Idle) {
    FConfUIMode = {};
    UpdateFormCtrl();
    // The image is cleared after the controls are disabled, so the closed pages show no stale
    // values.
    FROM.RM_ROMMem_Clear();
    // The Information page shows the empty image too, not the last file or sensor.
    Update_PG_Inf();
  }
  // Inside the desktop, or at its corner.
  if (const QScreen* s = screen(); s && !s->availableGeometry().contains(frameGeometry()))
    move(0, 0);
}

void TConfMainForm::Message(TMsgKind kind, const QString& text) {
  // When the ShowMessage hook is set, it replaces the message boxes entirely.
  if (ShowMessage) {
    ShowMessage(kind, text);
    return;
  }
  if (kind == TMsgKind::Error)
    QMessageBox::critical(this, T("STR_MAIN_FORM_ERROR"), text, QMessageBox::Ok);
  else
    QMessageBox::information(this, T("STR_MAIN_FORM_INFO"), text, QMessageBox::Ok);
}

void TConfMainForm::OpenClick() {
  QString name;
  // When the AskOpenFileName hook is set, it replaces the file dialog. An empty name cancels the
  // flow.
  if (AskOpenFileName) {
    name = AskOpenFileName();
  } else {
    name = QFileDialog::getOpenFileName(this, QString(), FLastDir, T("STR_OPEN_FILTER"));
  }
  if (name.isEmpty())
    return;
  // The folder is remembered even when the steps below stop the flow.
  FLastDir = QFileInfo(name).absolutePath();
  // The open editor's changes belong to the image about to be replaced.
  if (!FChForm->ConfirmLeave())
    return;
  try {
    // On a false result the flow stops before any mode or page changes.
    if (!FROM.RM_Load_ROM_From_File(name.toStdString()))
      return;
  } catch (const EROMFileError& e) {
    TQorApplication::ReportError(QString::fromStdString(e.what()));
    return;
  }
  // The modes follow the loaded image's version. The controls are enabled before the pages load,
  // because UpdateFormDataFromMem and MarkDefaults depend on those modes.
  ConfModesForImageVersion(FConfUIMode, FROM.RM_Check_Ver(FROM.CurVer().FullVer));
  UpdateFormCtrl();
  UpdateFormDataFromMem();
  Update_PG_Inf();
  ShowPage(PG_Inf);
  // The editor, if open, now shows the new image's characteristic, or closes if the image has
  // none.
  ReloadCharact();
}

bool TConfMainForm::ConfirmTypedValue() {
  // The tool bar's buttons and their shortcuts leave the focus in the field.
  QWidget* f = QApplication::focusWidget();
  auto* edit = qobject_cast<TEditNumBase*>(f);
  if (!edit || !PCG_PageControl->isAncestorOf(f))
    return true;
  // Taking the focus away makes the field confirm its text, and a refused text raises the field's
  // refusal count. For example, a count of 3 before and 4 after means the text was refused and the
  // flow stops.
  const int refused = edit->RefusalCount();
  f->clearFocus();
  // A refused text was told at its field; the flow stops there, so that it never goes
  // on with a value other than the one the user typed.
  return edit->RefusalCount() == refused;
}

void TConfMainForm::SaveClick() {
  if (!ConfirmTypedValue())
    return;
  // What goes to the file is what the editor shows, or the editor shows what goes.
  if (!SettleCharact())
    return;
  // An image of the older layout is saved as it is; only the newest one is checked.
  if (FROM.CurVer() == FROM.ActVer() && !CheckData()) {
    Message(TMsgKind::Error, T("STR_DATA_ERROR_MS"));
    return;
  }
  QString name;
  if (AskSaveFileName) {
    name = AskSaveFileName();
  } else {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(FLastDir);
    dialog.setNameFilter(T("STR_SAVE_FILTER"));
    // A typed name without a suffix gets ".data".
    dialog.setDefaultSuffix(QStringLiteral("data"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      name = dialog.selectedFiles().constFirst();
  }
  if (name.isEmpty())
    return;
  FLastDir = QFileInfo(name).absolutePath();
  try {
    if (!FROM.RM_Save_ROM_To_File(name.toStdString()))
      return;
  } catch (const EROMFileError& e) {
    TQorApplication::ReportError(QString::fromStdString(e.what()));
    return;
  }
  Message(TMsgKind::Information, T("STR_DATA_SAVE_MS"));
  // After a successful save, the Information page shows the image's file data.
  FConfUIMode.InfFile = CONF_UIMODE_UPDATE;
  Update_PG_Inf();
  ShowPage(PG_Inf);
}

void TConfMainForm::PrepareLink() {
  SetSensorPort(*FSensor, FUtilGenStn);
  SetSensorLine(*FSensor, FUtilGenStn);
  // The device address comes from the general settings. The write's read-back step may later
  // change it.
  FSensor->SetSM_Dev_Addr(static_cast<std::uint8_t>(FUtilGenStn.MBAddress));
}

void TConfMainForm::ReadClick() {
  // Only one device job runs at a time, and the editor's unapplied changes are settled first.
  if (FJob != TDeviceJob::None || !FChForm->ConfirmLeave())
    return;
  // Modes from an earlier version check are dropped. CheckVer sets new ones during this read.
  FDeviceModes.reset();
  PrepareLink();
  // The read runs asynchronously. Its result arrives in ReadAllDone and then DeviceIdle.
  FSensor->SM_Read_All();
}

void TConfMainForm::WriteClick() {
  if (!ConfirmTypedValue())
    return;
  if (!SettleCharact())
    return;
  if (!CheckData()) {
    Message(TMsgKind::Error, T("STR_DATA_ERROR_MS"));
    return;
  }
  // A write under way (its options make several operations of it) is not started again.
  if (FJob != TDeviceJob::None || FSensor->SM_Status() != st_SM_Idle)
    return;
  // A backup asked for (the box is checked) without a folder (a settings file that lost
  // it): the folder is asked for now; a cancel switches the backup off and writes nothing.
  if (FUtilGenStn.ConfBackupEn && FUtilGenStn.ConfBackupDir.empty()) {
    // This asks for a folder. A cancel leaves ConfBackupEn false, and the write stops.
    SetBackupEnabled(true);
    if (!FUtilGenStn.ConfBackupEn)
      return;
  }
  FDeviceModes.reset();
  PrepareLink();
  // The device stores what it is sent, checksum included: the image goes with the
  // checksum of what it holds now, not of what it held when it was loaded. A write
  // without a backup or a read-back is a sequence of one step, so that a failure after
  // the store went out is told as such.
  const TConfWriteOptions options{FUtilGenStn.ConfBackupEn, FUtilGenStn.ConfVerifyEn};
  // FWriteImage is a snapshot taken now. It is what the Write step sends and what the Verify step
  // compares against.
  ConfImageForDevice(FROM, FWriteImage);
  FWriteOptions = options;
  FBackupPath.clear();
  FJob = TDeviceJob::SafeWrite;
  FJobClosed = false;
  // ConfWriteFirstStep chooses the opening step from the options. Each later step is started from
  // DeviceIdle.
  RunWriteStep(ConfWriteFirstStep(options));
  ShowPage(PG_Inf);
}

void TConfMainForm::ConvertClick() {
  if (!FChForm->ConfirmLeave())
    return;
  FConvForm->SetLang(Lang());
  FConvForm->SetCurrentVersion(FROM.CurVer());
  FConvForm->SetActualVersion(FROM.ActVer());
  FConvForm->adjustSize();
  // Centres the dialog: the window's centre minus the dialog's own centre.
  FConvForm->move(geometry().center() - FConvForm->rect().center());
  // Runs modally. OnConvert is called from inside it once the user confirms.
  FConvForm->exec();
}

void TConfMainForm::OnConvert() {
  FROM.RM_Convert();
  ConfModesForImageVersion(FConfUIMode, FROM.RM_Check_Ver(FROM.CurVer().FullVer));
  UpdateFormCtrl();
  UpdateFormDataFromMem();
  // The file checksum is recalculated after the converted image is loaded into the pages.
  // Update_PG_Inf then reads the new checksum.
  FROM.RM_Recalc_File_CRC();
  Update_PG_Inf();
  ShowPage(PG_Inf);
  ReloadCharact();
}

void TConfMainForm::CheckVer(std::uint8_t dpv, std::uint8_t ver, std::uint8_t subver) {
  // The modes the answer implies wait for the operation's end: an operation that fails
  // after the check has read or written nothing complete, and the window goes on
  // showing and offering what it did before the attempt.
  TConfUIModes modes = FConfUIMode;
  const std::int32_t status = ConfModesForDevice(modes, dpv, ver, subver);
  FDeviceModes = modes;
  // The module receives the status that ConfModesForDevice returned for this version.
  FSensor->SM_Set_Config_Ver_Status(status);
}

void TConfMainForm::TakeDeviceModes() {
  // Only after a version check in this operation, the device's modes and its RAM control and
  // extension copies are taken for the Information page.
  if (FDeviceModes) {
    FConfUIMode = *FDeviceModes;
    FDeviceControl = FSensor->RAM.Control;
    FDeviceExt = FSensor->RAM_Ext;
  }
  // Cleared either way, so a later operation cannot take these modes.
  FDeviceModes.reset();
}

void TConfMainForm::ReadAllDone() {
  // A read for a compare, a backup or a verify leaves the image, the pages and the
  // Information page as they are.
  if (FJob == TDeviceJob::Compare) {
    FDeviceModes.reset();
    if (!FJobClosed)
      ShowCompare(FSensor->ROM, std::nullopt);
    return;
  }
  if (FJob == TDeviceJob::SafeWrite) {
    FDeviceModes.reset();
    return;
  }
  TakeDeviceModes();
  // A plain read: the image's file information is cleared, as the data no longer comes from a
  // file.
  FROM.RM_File_Inf_Clear();
  UpdateFormCtrl();
  // The sensor's image is loaded after UpdateFormCtrl, so the pages are enabled by the new modes
  // before they are filled.
  FROM.RM_Load_To_ROMMem(FSensor->ROM);
  UpdateFormDataFromMem();
  Update_PG_Inf();
  ShowPage(PG_Inf);
  ReloadCharact();
}

void TConfMainForm::LockControls(bool locked) {
  // The window's own controls only: the progress dialog is a child of the window and
  // must stay usable while an operation runs.
  for (QWidget* w : {static_cast<QWidget*>(ToolBarMain), static_cast<QWidget*>(PCG_TreeView),
                     static_cast<QWidget*>(PCG_ScrollBox), static_cast<QWidget*>(FChForm)})
    w->setEnabled(!locked);
}

// ---------------------------------------------------------------- characteristics

void TConfMainForm::SpeedCharactClick() {
  // Code 1 is the speed characteristic and code 2 the volume one. OpenCharact tells them apart by
  // code == 1.
  OpenCharact(1);
}

void TConfMainForm::VolumeCharactClick() {
  OpenCharact(2);
}

bool TConfMainForm::SettleCharact() {
  // Modified is read before ConfirmLeave, because confirming may discard the changes.
  const bool modified = FChForm->isVisible() && FChForm->Modified();
  if (!FChForm->ConfirmLeave())
    return false;
  // Discarded changes leave the editor: it shows the image again.
  if (modified)
    ReloadCharact();
  return true;
}

void TConfMainForm::ReloadCharact() {
  // Only an open editor reloads, and it keeps its current characteristic code.
  if (FChForm->isVisible())
    OpenCharact(FChForm->CharactCode(), true);
}

void TConfMainForm::OpenCharact(int code, bool reload) {
  const bool speed = code == 1;
  const auto modeRec = ConfReadParam(FROM, speed ? "Calc_US_Speed_Mode" : "Calc_Vol_Mode");
  // A missing mode parameter reads as -1 and takes the early exit below.
  const int mode = modeRec ? static_cast<int>(modeRec->Value) : -1;
  TConfCharactForm& f = *FChForm;
  // Only modes 1 (polynomial) and 2 (table) have something to edit.
  if (mode != 1 && mode != 2) {
    // A new image without this characteristic: the editor has nothing left to show.
    if (reload)
      f.close();
    return;
  }
  // A reload while the Measurement page is disabled closes the editor.
  if (reload && !PG_Meas->isEnabled()) {
    f.close();
    return;
  }
  const TConfCharactFormType type = mode == 1 ? cft_Poly : cft_Table;
  const bool open = f.isVisible();
  if (open && reload) {
    f.ResetBase();
  } else if (open) {
    // The open editor shows this characteristic already: it comes forward as it is.
    // Another one replaces it only once its unapplied changes are settled.
    if ((f.CharactCode() == code && f.FormType() == type) || !f.ConfirmLeave()) {
      f.raise();
      f.activateWindow();
      return;
    }
    f.ResetBase();
  }
  f.SetLang(Lang());
  f.SetCharactCode(code);
  CharactTexts();
  const std::string factors = speed ? "Calc_US_Speed_Factors_" : "Calc_Vol_Factors_";
  const std::string table = speed ? "Calc_US_Speed_Table_" : "Calc_Vol_Table_";
  // Names are built as prefix, index and suffix, for example "Calc_Vol_Table_" + idx(3) + "_X".
  const auto idx = ROMIdx;
  auto value = [this](const std::string& p) {
    const auto r = ConfReadParam(FROM, p);
    return r ? static_cast<float>(r->Value) : 0.0f;
  };
  TConfCharactData& d = f.Data();
  f.SetFormType(type);
  // The editor refuses what the image would clamp: the limits of its parameters.
  auto limits = [this](const std::string& p) {
    const auto r = ConfReadParam(FROM, p);
    return r ? ConfCharactField(r->Min, r->Max) : ConfCharactField();
  };
  // The limits come from element 0 and apply to every factor, X and Y in the editor.
  f.SetValueLimits(limits(factors + idx(0)), limits(table + idx(0) + "_X"),
                   limits(table + idx(0) + "_Y"));
  if (mode == 1) {
    for (int k = 0; k < ConfPolyFactorCount; ++k)
      d.SetPolyData(k, value(factors + idx(k)));
  } else {
    // A table holds up to 16 points for speed and 30 for volume.
    d.SetTablePointsMax(speed ? 16 : 30);
    // The count parameter is read through the float helper and then cast to an integer.
    d.SetTablePointsCount(static_cast<std::int32_t>(value(table + "Count")));
    for (int i = 0; i < d.TablePointsCount(); ++i)
      d.SetTableData(i, {value(table + idx(i) + "_X"), value(table + idx(i) + "_Y")});
  }
  if (open) {
    // An open editor refills its controls. A new one is sized, centred on the window and shown.
    f.Refill();
  } else {
    f.adjustSize();
    f.move(geometry().center() - QPoint(f.width() / 2, f.height() / 2));
    f.show();
  }
  f.activateWindow();
}

void TConfMainForm::CharactTexts() {
  TConfCharactForm& f = *FChForm;
  const QString mm = T("STR_PCG_UNITS_DISTANCE_MM"), us = T("STR_PCG_UNITS_TIME_US"),
                grad = T("STR_PCG_UNITS_TEMP_GRADC"), l = T("STR_PCG_UNITS_VOLUME_L");
  if (f.CharactCode() == 1) {
    // The title ends with the units, such as "( (mm/us) / deg C )" for speed, built from the
    // language's unit texts.
    f.setWindowTitle(T("STR_CHR_FORM_NAME_LIQUID") + QStringLiteral(" ( (") + mm +
                     QStringLiteral("/") + us + QStringLiteral(") / ") + grad +
                     QStringLiteral(" )"));
    f.SetDataXName(QStringLiteral("T, ") + grad);
    f.SetDataYName(QStringLiteral("C, ") + mm + QStringLiteral("/") + us);
  } else {
    f.setWindowTitle(T("STR_CHR_FORM_NAME_VOLUME") + QStringLiteral(" (") + l +
                     QStringLiteral("/") + mm + QStringLiteral(")"));
    f.SetDataXName(QStringLiteral("L, ") + mm);
    f.SetDataYName(QStringLiteral("V, ") + l);
  }
}

void TConfMainForm::closeEvent(QCloseEvent* event) {
  // The editor goes with the window, once its unapplied changes are settled.
  if (FChForm->isVisible()) {
    if (!FChForm->ConfirmLeave()) {
      event->ignore();
      FChForm->raise();
      FChForm->activateWindow();
      return;
    }
    FChForm->close();
  }
  // The compare list goes with the window; a device job under way ends with the step it
  // is in and shows nothing more, also when the window is shown again before it ends.
  FCompareForm->close();
  // A running job is not stopped. FJobClosed tells the remaining callbacks to show nothing and
  // start no further step.
  if (FJob != TDeviceJob::None)
    FJobClosed = true;
  QWidget::closeEvent(event);
}

void TConfMainForm::OnCharactData() {
  TConfCharactForm& f = *FChForm;
  const bool speed = f.CharactCode() == 1;
  // Codes other than 1 and 2 write nothing.
  if (f.CharactCode() != 1 && f.CharactCode() != 2)
    return;
  const std::string factors = speed ? "Calc_US_Speed_Factors_" : "Calc_Vol_Factors_";
  const std::string table = speed ? "Calc_US_Speed_Table_" : "Calc_Vol_Table_";
  const auto idx = ROMIdx;
  const TConfCharactData& d = f.Data();
  if (f.FormType() == cft_Poly) {
    for (int k = 0; k < ConfPolyFactorCount; ++k)
      ConfWriteParam(FROM, factors + idx(k), d.PolyData(k));
  } else {
    // The count is written first, and then only the first count points. Points beyond the count
    // keep their stored values.
    ConfWriteParam(FROM, table + "Count", d.TablePointsCount());
    for (int i = 0; i < d.TablePointsCount(); ++i) {
      ConfWriteParam(FROM, table + idx(i) + "_X", d.TableData(i).X);
      ConfWriteParam(FROM, table + idx(i) + "_Y", d.TableData(i).Y);
    }
  }
}

void TConfMainForm::IntOPClick() {
  FIntOPForm->SetLang(Lang());
  // Centred on the window, then run modally. The dialog writes to FROM directly.
  FIntOPForm->adjustSize();
  FIntOPForm->move(geometry().center() - FIntOPForm->rect().center());
  FIntOPForm->exec();
  // The dialog may have switched the extended addresses; the pages show none of its
  // values, so nothing else needs refreshing.
}

// ---------------------------------------------------------------- compare

void TConfMainForm::CompareWithFileClick() {
  // A file compare waits while a device job runs.
  if (FJob != TDeviceJob::None)
    return;
  // The list compares what the fields and the editor show.
  if (!ConfirmTypedValue() || !SettleCharact())
    return;
  QString name;
  if (AskCompareFileName)
    name = AskCompareFileName();
  else
    name = QFileDialog::getOpenFileName(this, QString(), FLastDir, T("STR_OPEN_FILTER"));
  if (name.isEmpty())
    return;
  FLastDir = QFileInfo(name).absolutePath();
  // A separate module holds the file, so the window's image is not touched. It takes the window's
  // language for its messages.
  T_ROM_Module file;
  file.SetLang(FLang.GetLangCodeCur());
  // A failed load shows its message through the compare error text, and the flow stops.
  if (const TRMResult r = file.RM_Try_Load_ROM_From_File(name.toStdString()); !r.Ok()) {
    Message(TMsgKind::Error, Fmt(T("STR_CMP_ERROR_MS"), {Q(r.Msg)}));
    return;
  }
  // The file name without its folder is kept and later shown in the list's title.
  ShowCompare(file.RM_ROMMem(), QFileInfo(name).fileName());
}

void TConfMainForm::CompareWithSensorClick() {
  // A sensor compare also waits while the module is busy with anything else.
  if (FJob != TDeviceJob::None || FSensor->SM_Status() != st_SM_Idle)
    return;
  if (!ConfirmTypedValue() || !SettleCharact())
    return;
  FDeviceModes.reset();
  PrepareLink();
  // With FJob set to Compare, ReadAllDone shows the list instead of loading the image, and
  // DeviceIdle ends the job.
  FJob = TDeviceJob::Compare;
  FJobFailed = false;
  FJobClosed = false;
  FSensor->SM_Read_All();
}

void TConfMainForm::ShowCompare(TROMMemView other, const std::optional<QString>& file) {
  std::array<std::uint8_t, ROM_MEM_SIZE> mine{};
  // The window's side is built the same way as the image sent to the device, so both sides compare
  // in one form.
  ConfImageForDevice(FROM, mine);
  TConfCompareResult r = ConfCompareImages(mine, other);
  if (!r.Error.empty()) {
    Message(TMsgKind::Error, Fmt(T("STR_CMP_ERROR_MS"), {Q(r.Error)}));
    return;
  }
  // The rows and source are kept, so FillCompare can rebuild the list after a language change.
  FCompareShown = TCompareShown{std::move(r.Rows), file};
  FillCompare();
  FCompareForm->show();
  FCompareForm->raise();
  FCompareForm->activateWindow();
}

void TConfMainForm::FillCompare() {
  if (!FCompareShown)
    return;
  const TCompareShown& c = *FCompareShown;
  // A compare with no file name is a compare with the sensor.
  const bool sensor = !c.File.has_value();
  std::vector<TConfCompareForm::TRow> rows;
  // A value a list or an option group shows is given by its text, and a number as its
  // field shows it (the decimal comma, the field's digits), as the page shows them.
  auto shown = [this](const TConfDiffRow& d, const std::string& value) {
    const TParamField field = ParamField(d.Name);
    bool ok = false;
    // A whole number becomes its choice text when the field is a list or the option groups.
    // Otherwise the value is parsed as a number and formatted the way its field would show it. For
    // example, Int_Mode "2" shows PG_Int_ComboBox1's entry 1.
    const int v = Q(value).toInt(&ok);
    if (const auto text = ok ? ChoiceText(field, v) : std::nullopt)
      return *text;
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars must consume the whole string. Text that is not a number, or only partly one, is
    // shown as given.
    if (error != std::errc() || end != value.data() + value.size())
      return Q(value);
    const auto* edit = qobject_cast<const TEditNumBase*>(field.Control);
    // A parameter with no numeric field is formatted with default field settings.
    return Q(NumberFieldText(number, edit ? edit->Field() : TNumField{}));
  };
  for (const TConfDiffRow& d : c.Rows)
    rows.push_back({d.Name, d.CaptionId.empty() ? QString() : T(d.CaptionId.c_str()),
                    shown(d, d.Mine), shown(d, d.Other),
                    d.UnitId.empty() ? QString() : T(d.UnitId.c_str())});
  TConfCompareForm::TTexts texts;
  texts.Title = Fmt(T("STR_CMP_FORM_NAME"), {sensor ? T("STR_CMP_SOURCE_SENSOR")
                                                    : Fmt(T("STR_CMP_SOURCE_FILE"), {*c.File})});
  static const char* const listLabels[] = {"STR_CMP_LIST_LB_ONE", "STR_CMP_LIST_LB_FEW",
                                           "STR_CMP_LIST_LB_MANY"};
  // LangPluralForm picks the one, few or many label for the row count, and Fmt puts the count into
  // it.
  texts.ListLabel = Fmt(T(listLabels[LangPluralForm(FLang.GetLangCodeCur(), rows.size())]),
                        {QString::number(rows.size())});
  texts.Empty = T("STR_CMP_SAME_LB");
  texts.Close = T("STR_CMP_BTN_CLOSE");
  texts.Headers = {T("STR_CMP_COL_NAME"), T("STR_CMP_COL_CAPTION"), T("STR_CMP_COL_MINE"),
                   T(sensor ? "STR_CMP_COL_SENSOR" : "STR_CMP_COL_FILE"), T("STR_CMP_COL_UNIT")};
  FCompareForm->Fill(texts, rows);
}

TConfMainForm::TParamField TConfMainForm::ParamField(std::string_view param) const {
  // Maps each parameter to its control. List entries also carry their offset; the baud list gives
  // none and is resolved through ConfBaudRates in ChoiceText. Out_Data_Conv_Type stands for both
  // option groups through PG_Data_RadioButton3.
  const std::pair<const char*, TParamField> fields[] = {
      {"Calc_US_Speed_Mode", {PG_Meas_ComboBox1, 0}},
      {"Calc_US_Speed_Number", {PG_Meas_ComboBox2, 1}},
      {"Calc_Dist_Min", {PG_Meas_EditInt1}},
      {"Calc_Dist_Max", {PG_Meas_EditInt2}},
      {"Calc_Dist_Tank_Type", {PG_Meas_ComboBox3, 0}},
      {"Calc_Vol_Mode", {PG_Meas_ComboBox4, 0}},
      {"Out_Data_Data_Type", {PG_Data_ComboBox1, 1}},
      {"Out_Data_Conv_Type", {PG_Data_RadioButton3}},
      {"Out_Data_Factor_000", {PG_Data_EditFloat1}},
      {"Out_Data_Factor_001", {PG_Data_EditFloat2}},
      {"Out_Data_Min", {PG_Data_EditFloat3}},
      {"Out_Data_Max", {PG_Data_EditFloat4}},
      {"Int_Mode", {PG_Int_ComboBox1, 1}},
      {"Int_UART_Baudrate", {PG_Int_ComboBox2}},
      {"Int_MB_Address", {PG_Int_EditInt1}},
      {"Int_MB_Data_Type", {PG_Int_ComboBox3, 0}},
      {"Int_OP_Address", {PG_Int_EditInt2}},
      {"Int_OP_Addr_Any_En", {PG_Int_CheckBox1}},
      {"Int_IO_Mode", {PG_Int_ComboBox5, 1}},
      {"Int_IO_Value_Min", {PG_Int_EditInt4}},
      {"Int_IO_Value_Max", {PG_Int_EditInt5}},
      {"Int_IO_FM_Min", {PG_Int_EditInt6}},
      {"Int_IO_FM_Max", {PG_Int_EditInt7}},
      {"Int_IO_FM_Error", {PG_Int_EditInt8}},
      {"Int_IO_PWM_Freq", {PG_Int_EditInt9}},
      {"Int_IO_PWM_Min", {PG_Int_EditInt10}},
      {"Int_IO_PWM_Max", {PG_Int_EditInt11}},
      {"Int_IO_PWM_Error", {PG_Int_EditInt12}},
      {"Int_Error_En", {PG_Int_CheckBox4}},
      {"Int_Error_Delay", {PG_Int_EditInt13}},
      {"Int_AO_Value_Min", {PG_Int_EditInt14}},
      {"Int_AO_Value_Max", {PG_Int_EditInt15}},
      {"Int_AO_Volt_Min", {PG_Int_EditFloat1}},
      {"Int_AO_Volt_Max", {PG_Int_EditFloat2}},
  };
  for (const auto& [name, field] : fields)
    if (param == name)
      return field;
  // An unknown name gives a default-constructed field. Callers test its Control before using it.
  return {};
}

std::optional<QString> TConfMainForm::ChoiceText(const TParamField& field, int value) const {
  if (auto* combo = qobject_cast<QComboBox*>(field.Control)) {
    // Index is the value minus the offset. For example, value 2 with offset 1 is entry 1.
    // Out-of-range values give no text.
    int i = value - field.ComboOffset;
    if (field.ComboOffset < 0) {
      // The baud rates: the entry that stores the value, if one does.
      i = -1;
      for (std::size_t k = 0; k < ConfBaudRates.size(); ++k)
        if (ConfBaudRates[k].Stored == value)
          i = static_cast<int>(k);
    }
    if (i >= 0 && i < combo->count())
      return combo->itemText(i);
    return std::nullopt;
  }
  // The output's two option groups: a choice in each.
  if (field.Control == PG_Data_RadioButton3 && value >= 0 && value <= 3)
    return ((value & 1) ? PG_Data_RadioButton2 : PG_Data_RadioButton1)->text() +
           QStringLiteral("; ") +
           ((value & 2) ? PG_Data_RadioButton4 : PG_Data_RadioButton3)->text();
  return std::nullopt;
}

bool TConfMainForm::GoToCharact(const std::string& param) {
  const std::string_view p = param;
  int code = 0;
  std::string_view rest;
  // Speed names map to code 1 and volume names to code 2. The rest of the name is kept for the
  // checks below.
  for (auto [prefix, c] : {std::pair<std::string_view, int>{"Calc_US_Speed_", 1},
                           std::pair<std::string_view, int>{"Calc_Vol_", 2}})
    if (p.starts_with(prefix)) {
      code = c;
      rest = p.substr(prefix.size());
    }
  const bool factor = rest.starts_with("Factors_");
  const bool point = rest.starts_with("Table_");
  if (code == 0 || (!factor && !point))
    return false;
  const auto modeRec = ConfReadParam(FROM, code == 1 ? "Calc_US_Speed_Mode" : "Calc_Vol_Mode");
  const int mode = modeRec ? static_cast<int>(modeRec->Value) : -1;
  // A disabled Measurement page is reported before the mode is checked.
  if (!PG_Meas->isEnabled()) {
    Message(TMsgKind::Information, Fmt(T("STR_CMP_CLOSED_MS"), {Q(param)}));
    return true;
  }
  // Factors apply only in mode 1 and table entries only in mode 2. A parameter the present mode
  // does not use is reported instead of opened.
  if (mode != (factor ? 1 : 2)) {
    Message(TMsgKind::Information, Fmt(T("STR_CMP_UNUSED_MS"), {Q(param)}));
    return true;
  }
  OpenCharact(code);
  TConfCharactForm& f = *FChForm;
  // OpenCharact can leave another characteristic in the editor when the user keeps its changes.
  if (!f.isVisible() || f.CharactCode() != code)
    return true; // the user kept the editor's other characteristic
  // "Factors_005", "Table_012_X" (and "Table_Count", which has no cell).
  const std::string_view digits = rest.substr(factor ? 8 : 6, 3);
  int index = -1;
  std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (factor && index >= 0 && index < ConfPolyFactorCount) {
    f.PolyEdit(index)->setFocus(Qt::OtherFocusReason);
  } else if (point && index >= 0 && index < f.Data().TablePointsCount()) {
    // Column 1 holds X and column 2 holds Y. A point beyond the table's count falls to the point
    // count editor.
    f.Grid()->setCurrentCell(index, rest.ends_with("_Y") ? 2 : 1);
    f.Grid()->setFocus(Qt::OtherFocusReason);
  } else if (point) {
    f.PointEdit()->setFocus(Qt::OtherFocusReason);
  }
  return true;
}

void TConfMainForm::GoToField(const std::string& param) {
  if (GoToCharact(param))
    return;
  const TConfParamView* view = ConfFindParamView(param);
  const TParamField field = ParamField(param);
  // Without a page view or a field, the parameter cannot be shown on a page.
  if (!view || !field.Control) {
    // The compatible protocol's settings are in their dialog; the rest in no field.
    if (param.starts_with("Int_OP_"))
      IntOPClick();
    else
      Message(TMsgKind::Information, Fmt(T("STR_CMP_NOWHERE_MS"), {Q(param)}));
    return;
  }
  // The page follows the view's page. Anything other than Meas or Data maps to the Interface page.
  QWidget* page = view->Page == TConfPage::Meas   ? PG_Meas
                  : view->Page == TConfPage::Data ? PG_Data
                                                  : PG_Int;
  if (!page->isEnabled()) {
    Message(TMsgKind::Information, Fmt(T("STR_CMP_CLOSED_MS"), {Q(param)}));
    return;
  }
  ShowPage(page);
  activateWindow();
  // A field the present mode hides is shown, with a word why, until the mode's groups
  // are laid out again.
  const bool hidden = !field.Control->isVisibleTo(page);
  if (hidden) {
    // Every hidden parent up to the page is shown, then the field's row with its label.
    for (QWidget* w = field.Control->parentWidget(); w && w != page; w = w->parentWidget())
      w->setVisible(true);
    ShowRow(field.Control, true);
  }
  PCG_ScrollBox->ensureWidgetVisible(field.Control);
  if (hidden) {
    // Any balloon already showing is cancelled before this one appears.
    JvBalloonHint1->CancelHint();
    JvBalloonHint1->ActivateHint(field.Control, T("STR_CMP_HIDDEN_HINT"));
  }
  field.Control->setFocus(Qt::OtherFocusReason);
}

void TConfMainForm::ShowRow(QWidget* control, bool visible) {
  // A row is its field and the label in the first column of the same grid row.
  control->setVisible(visible);
  // Only a field placed directly in a grid has a row label to follow it. Elsewhere only the field
  // itself changes.
  auto* grid = qobject_cast<QGridLayout*>(control->parentWidget()->layout());
  if (!grid)
    return;
  const int i = grid->indexOf(control);
  int r = 0, col = 0, rs = 0, cs = 0;
  grid->getItemPosition(i, &r, &col, &rs, &cs);
  // The row's label is the widget in column 0 of the same grid row, unless that widget is the
  // field itself, as with spanning check boxes.
  if (QLayoutItem* l = grid->itemAtPosition(r, 0); l && l->widget() && l->widget() != control)
    l->widget()->setVisible(visible);
}

std::string TConfMainForm::FieldParam(const QWidget* field) const {
  // Reverse lookup: the first parameter view whose field is this widget. A null widget or an
  // unknown one gives an empty name.
  for (const TConfParamView& v : ConfParamViews())
    if (field && ParamField(v.Name).Control == field)
      return v.Name;
  return {};
}

std::vector<std::string> TConfMainForm::FieldMismatches() const {
  std::vector<std::string> out;
  if (!ConfPagesEnabled(FConfUIMode))
    return out;
  for (const TConfParamView& v : ConfParamViews()) {
    auto* e = qobject_cast<TEditNumBase*>(ParamField(v.Name).Control);
    const auto r = e ? ConfReadParam(FROM, v.Name) : std::nullopt;
    // Fields without a numeric edit, parameters missing from the image, and fields being edited
    // are skipped.
    if (!r || e->Editing())
      continue;
    const bool single = r->Type == ROM_PARAM_TYPE_FLOAT32;
    const double held = e->HeldValue();
    // A float32 parameter is compared at single precision, so a double near the stored float still
    // counts as equal.
    const bool sameValue =
        single ? static_cast<float>(held) == static_cast<float>(r->Value) : held == r->Value;
    // The text as a number of any size (a held value may lie outside the field's limits).
    const TNumParsed back =
        ParseNumberField(e->text().toStdString(), {TNumKind::Real, -HUGE_VAL, HUGE_VAL, single});
    const bool sameText =
        back.Refusal == TNumRefusal::None &&
        (single ? static_cast<float>(back.Value) == static_cast<float>(held) : back.Value == held);
    if (!sameValue || !sameText)
      out.push_back(std::string(v.Name) + ": image " + FormatShortestDouble(r->Value) + ", field " +
                    FormatShortestDouble(held) + " shown as \"" + e->text().toStdString() + "\"");
  }
  return out;
}

// ---------------------------------------------------------------- default marks

void TConfMainForm::MarkDefaults() {
  auto setBold = [](QWidget* w, bool bold) {
    QFont f = w->font();
    if (f.bold() != bold) {
      f.setBold(bold);
      w->setFont(f);
    }
  };
  // Old marks are cleared first, so a field back at its default loses its bold and tooltip.
  for (QWidget* w : FMarked) {
    setBold(w, false);
    w->setToolTip(QString());
  }
  FMarked.clear();
  // With the parameter pages closed, nothing is marked.
  if (!ConfPagesEnabled(FConfUIMode))
    return;
  for (const TConfNonDefault& d : ConfNonDefaultParams(FROM)) {
    const TParamField field = ParamField(d.Name);
    if (!field.Control)
      continue;
    // The default as the field would show it: a list's entry or a choice, else the number.
    const QString shown = ChoiceText(field, Q(d.Default).toInt()).value_or(Q(d.Default));
    const QString hint = Fmt(T("STR_DEFAULT_HINT"), {shown});
    // The mark goes on the field's label; a check box is its own label, and of the
    // option groups the chosen buttons are.
    QList<QWidget*> marked{field.Control};
    // A label whose buddy is the field takes the mark in its place.
    for (auto [label, id] : FLabelIds)
      if (label->buddy() == field.Control)
        marked = {label};
    if (field.Control == PG_Data_RadioButton3) {
      marked.clear();
      for (QRadioButton* r :
           {PG_Data_RadioButton1, PG_Data_RadioButton2, PG_Data_RadioButton3, PG_Data_RadioButton4})
        if (r->isChecked())
          marked << r;
    }
    // Bold goes only on the chosen marks. The field always gets the tooltip. FMarked stops a
    // widget shared by two parameters from being handled twice.
    for (QWidget* w : marked + QList<QWidget*>{field.Control}) {
      if (FMarked.contains(w))
        continue;
      if (marked.contains(w))
        setBold(w, true);
      w->setToolTip(hint);
      FMarked << w;
    }
  }
}

// ---------------------------------------------------------------- write options

void TConfMainForm::UpdateOptionTexts() {
  TLB_Chb_Backup->setText(T("STR_TLB_CHB_BACKUP"));
  TLB_Chb_Verify->setText(T("STR_TLB_CHB_VERIFY"));
  // The tooltip names the backup folder only when one is set.
  TLB_Chb_Backup->setToolTip(FUtilGenStn.ConfBackupDir.empty()
                                 ? QString()
                                 : Fmt(T("STR_BACKUP_DIR_HINT"), {Q(FUtilGenStn.ConfBackupDir)}));
}

void TConfMainForm::SetBackupEnabled(bool on) {
  if (on) {
    QString dir;
    if (AskBackupFolder)
      dir = AskBackupFolder();
    else
      dir = QFileDialog::getExistingDirectory(this, T("STR_BACKUP_DIR_CAPTION"),
                                              Q(FUtilGenStn.ConfBackupDir));
    // A cancelled folder dialog leaves the backup off. The box is unchecked to match.
    if (dir.isEmpty()) {
      on = false;
    } else {
      FUtilGenStn.ConfBackupDir = dir.toStdString();
    }
  }
  FUtilGenStn.ConfBackupEn = on;
  TLB_Chb_Backup->setChecked(on);
  UpdateOptionTexts();
  // The owner receives the changed settings, for example to store them.
  if (OnWriteOptionsChanged)
    OnWriteOptionsChanged(FUtilGenStn);
}

void TConfMainForm::SetVerifyEnabled(bool on) {
  FUtilGenStn.ConfVerifyEn = on;
  TLB_Chb_Verify->setChecked(on);
  if (OnWriteOptionsChanged)
    OnWriteOptionsChanged(FUtilGenStn);
}

// ---------------------------------------------------------------- the write's steps

void TConfMainForm::DeviceError() {
  // Only a running job records the failure and whether the device refused. DeviceIdle acts on it.
  if (FJob != TDeviceJob::None) {
    FJobFailed = true;
    FJobRefused = FSensor->SM_Refused();
  }
}

void TConfMainForm::DeviceIdle() {
  // A compare ends on idle whether it succeeded or failed. ReadAllDone already showed the list, or
  // the module reported the error.
  if (FJob == TDeviceJob::Compare) {
    // Done or failed: the list was shown, or the module told what went wrong.
    FJob = TDeviceJob::None;
    return;
  }
  if (FJob != TDeviceJob::SafeWrite)
    return;
  // A failed step ends the sequence and reports that step.
  if (FJobFailed) {
    FinishWrite(FWriteStep);
    return;
  }
  // A finished read-back is the sequence's last step.
  if (FWriteStep == TConfWriteStep::Verify) {
    FinishWrite(std::nullopt);
    return;
  }
  // A window closed in the middle starts no further operation: what was done stands
  // (a backup read is dropped before anything was written).
  if (FJobClosed || !isVisible()) {
    FinishWrite(std::nullopt);
    return;
  }
  // ConfWriteNextStep gives the step after this one for the chosen options.
  RunWriteStep(ConfWriteNextStep(FWriteStep, FWriteOptions));
}

void TConfMainForm::RunWriteStep(TConfWriteStep step) {
  // Flags are reset before each step, so a failure reported later belongs to this step.
  FWriteStep = step;
  FJobFailed = false;
  FJobRefused = false;
  switch (step) {
  case TConfWriteStep::Backup:
    FSensor->SM_Read_All();
    break;
  case TConfWriteStep::Verify: {
    // The written address and baud rate take effect at the restart that ends the write:
    // the read-back goes there (as qorctl's), not to where the sensor was.
    T_ROM_Module written;
    written.RM_Load_To_ROMMem(FWriteImage);
    // A stored address of 0 is not applied. The read-back then goes to the address set by
    // PrepareLink.
    if (std::uint8_t v = 0; written.RM_Get_UInt8_Value("Int_MB_Address", v) && v != 0)
      FSensor->SetSM_Dev_Addr(v);
    if (std::uint16_t v = 0; written.RM_Get_UInt16_Value("Int_UART_Baudrate", v) && v != 0)
      FSensor->MB.ComPort().Properties().SetBaudRate(v * 100u);
    FSensor->SM_Read_All();
    break;
  }
  case TConfWriteStep::SaveBackup: {
    const std::string serial = SerialNumberText(FSensor->RAM_Ext);
    const std::filesystem::path dir = PathFromUtf8(FUtilGenStn.ConfBackupDir);
    const std::filesystem::path path =
        FreeBackupPath(dir, BackupFileName(serial, static_cast<std::int64_t>(std::time(nullptr))));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec)
      ec =
          WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(FSensor->ROM.data()),
                                                 FSensor->ROM.size()));
    // A folder or file error ends the sequence at this step, with the path and the system message
    // as detail.
    if (ec) {
      FinishWrite(step, Q(PathToUtf8(path) + ": " + ec.message()));
      return;
    }
    FBackupPath = Q(PathToUtf8(path));
    // Saving runs locally without a device operation and so raises no idle callback. The next step
    // is started at once.
    RunWriteStep(ConfWriteNextStep(step, FWriteOptions));
    break;
  }
  case TConfWriteStep::Write:
    // The module's image becomes the snapshot, so the write sends what WriteClick captured.
    FSensor->ROM = FWriteImage;
    FSensor->SM_Write_ROM(FSensor->ROM);
    break;
  case TConfWriteStep::Done:
    FinishWrite(std::nullopt);
    break;
  }
}

void TConfMainForm::FinishWrite(std::optional<TConfWriteStep> failed, const QString& detail) {
  // The step in progress is read before the reset, and the messages below depend on it.
  const TConfWriteStep last = FWriteStep;
  FJob = TDeviceJob::None;
  FJobFailed = false;
  FWriteStep = TConfWriteStep::Done;
  // A sequence that ends before its write (the backup could not be saved, the window
  // was closed) must not leave the backup read's "complete" on the progress dialog as
  // if the write had been done.
  const bool wrote = failed ? *failed == TConfWriteStep::Verify
                            : last != TConfWriteStep::Backup && last != TConfWriteStep::SaveBackup;
  if (!wrote && FPcsForm->isVisible() && FPcsForm->PcsImg() == im_Ok)
    FPcsForm->CloseDialog();
  QStringList lines;
  bool error = false;
  if (failed) {
    // A write that failed after its store went out may have stored (a refusal did not).
    TConfStored stored = TConfStored::No;
    // A refused write stored nothing. Otherwise the module's store stage tells an acknowledged
    // store from one that was only sent.
    if (*failed == TConfWriteStep::Write && !FJobRefused) {
      const auto stage = FSensor->SM_Store_Stage();
      stored = stage == TSensorModule::sst_Acknowledged ? TConfStored::Acknowledged
               : stage == TSensorModule::sst_Sent       ? TConfStored::Maybe
                                                        : TConfStored::No;
    }
    // A read-back that failed comes after the write, and so may a store: the backup
    // before it is named too.
    if ((*failed == TConfWriteStep::Verify || stored != TConfStored::No) && !FBackupPath.isEmpty())
      lines << Fmt(T("STR_SAFE_BACKUP_SAVED_MS"), {FBackupPath});
    const char* id = ConfWriteFailureTextId(*failed, !FBackupPath.isEmpty(), stored);
    // An empty id from ConfWriteFailureTextId adds no line.
    if (*id) {
      lines << Fmt(T(id), {detail.isEmpty() ? FBackupPath : detail});
      error = true;
    }
  } else if (!wrote) {
    // Only a window closed after the backup read ends a sequence here.
    lines << T("STR_SAFE_CLOSED_NOTHING_MS");
  } else {
    if (!FBackupPath.isEmpty())
      lines << Fmt(T("STR_SAFE_BACKUP_SAVED_MS"), {FBackupPath});
    // The read-back asked for and not done: the window was closed during the write.
    if (last == TConfWriteStep::Write && FWriteOptions.Verify)
      lines << T("STR_SAFE_CLOSED_NO_VERIFY_MS");
    if (last == TConfWriteStep::Verify) {
      // The read-back is compared with the image that was sent, and each differing parameter is
      // listed with its caption.
      const TConfCompareResult r = ConfCompareImages(FWriteImage, FSensor->ROM);
      QStringList names;
      for (const TConfDiffRow& d : r.Rows)
        names << (d.CaptionId.empty() ? Q(d.Name)
                                      : Q(d.Name) + QStringLiteral(" (") + T(d.CaptionId.c_str()) +
                                            QStringLiteral(")"));
      if (!r.Error.empty()) {
        lines << Fmt(T("STR_CMP_ERROR_MS"), {Q(r.Error)});
        error = true;
      } else if (names.isEmpty()) {
        lines << T("STR_SAFE_VERIFY_OK_MS");
      } else {
        static const char* const ids[] = {"STR_SAFE_VERIFY_DIFF_MS_ONE",
                                          "STR_SAFE_VERIFY_DIFF_MS_FEW",
                                          "STR_SAFE_VERIFY_DIFF_MS_MANY"};
        lines << Fmt(T(ids[LangPluralForm(FLang.GetLangCodeCur(),
                                          static_cast<std::uint64_t>(names.size()))]),
                     {QString::number(names.size()), names.join(QStringLiteral(", "))});
        error = true;
      }
    }
  }
  // Every line collected above goes into one message. It is an error message if any line is an
  // error.
  if (!lines.isEmpty())
    Message(error ? TMsgKind::Error : TMsgKind::Information, lines.join(QStringLiteral("\n")));
}

} // namespace qor
