#include "main_start_form.h"

#include "conf_main.h"
#include "glyph.h"
#include "main_start_form_lang.h"
#include "osc_main.h"
#include "qor_application.h"
#include "qor_version.h"
#include "registry.h"
#include "util_settings_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QToolButton>

namespace qor {

namespace {

QToolButton* MakeButton(QWidget* parent, const char* image, Qt::ToolButtonStyle style, int w, int h,
                        int iconSize) {
  auto* b = new QToolButton(parent);
  b->setIcon(ResourceIcon(QString::fromLatin1(image)));
  b->setIconSize(QSize(iconSize, iconSize));
  b->setToolButtonStyle(style);
  b->setFixedSize(w, h);
  return b;
}

// Reports an error the way an exception leaving an event handler is reported, and
// lets the caller go on.
template <typename F> void Reported(F&& f, std::int32_t lang = 0) {
  try {
    f();
  } catch (const ERegistryError& e) {
    TQorApplication::ReportError(
        QString::fromStdString(e.Message().Text(static_cast<std::uint32_t>(lang))));
  } catch (const std::exception& e) {
    TQorApplication::ReportError(QString::fromUtf8(e.what()));
  }
}

} // namespace

TStartForm::TStartForm(const TStartMode& mode, QWidget* parent) : QWidget(parent) {
  // 1. Switches, evaluated by the program before any window exists.
  FDebugEn = mode.DebugEn || mode.AdminEn;
  FAdminEn = mode.AdminEn;

  // 2. Texts, English until the settings say otherwise.
  FillLangModule(FLang, MainStartFormLang());

  // 3. A fixed window with only the system menu.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // The client area of a 185 × 375 window with an ordinary frame and title bar.
  setFixedSize(OuterWidth - 15, OuterHeight - 35);
  QFont f = font();
  f.setPointSize(12);
  setFont(f);

  // 4. Settings, and the stored position if it lies on the desktop.
  FStnMod = std::make_unique<TUtilitySettingsModule>();
  try {
    FStnMod->LoadReg();
  } catch (const ERegistryError& e) {
    // The records are complete even then; the user learns which value was wrong.
    TQorApplication::ReportError(QString::fromStdString(
        e.Message().Text(static_cast<std::uint32_t>(FStnMod->FUtilStn.Gen.Lang))));
  }
  if (const TSettingsMessage warning = FStnMod->LoadWarning(); !warning.Empty())
    TQorApplication::ReportError(QString::fromStdString(
        warning.Text(static_cast<std::uint32_t>(FStnMod->FUtilStn.Gen.Lang))));
  PlaceInsideDesktop();

  // 5. The settings dialog.
  FStnForm = new TUtilSettingsForm(this);
  FStnForm->FCloseOkFormEvent = [this] { StnFormCloseOk(); };
  FStnForm->FCloseFormEvent = [this] { StnFormClose(); };

  // 6. The three buttons.
  FOscBtn = MakeButton(this, "OSC_64", Qt::ToolButtonTextUnderIcon, 150, 120, 64);
  FConfBtn = MakeButton(this, "TOOLS_64", Qt::ToolButtonTextUnderIcon, 150, 120, 64);
  FStnBtn = MakeButton(this, "CTRP_Btn_Settings", Qt::ToolButtonTextBesideIcon, 150, 60, 24);
  connect(FOscBtn, &QToolButton::clicked, this, [this] { OscBtnClick(); });
  connect(FConfBtn, &QToolButton::clicked, this, [this] { ConfBtnClick(); });
  connect(FStnBtn, &QToolButton::clicked, this, [this] { StnBtnClick(); });

  // 7. The oscilloscope window, hidden until asked for.
  FOscForm = new TOscMainForm(this);
  FOscForm->SetDebugEnable(FDebugEn);
  FOscForm->SetAdminEnable(FAdminEn);
  FOscForm->SetOscSettings(FStnMod->FOscStn);
  PassGenSettings(*FOscForm);
  FOscForm->resize(FStnMod->FUtilStn.OscForm.Width, FStnMod->FUtilStn.OscForm.Height);
  FOscForm->OnChangeOscSettings = [this] { OscSettingsChanged(); };

  // 8.
  UpdateStn();
  UpdateUI();
}

TStartForm::~TStartForm() = default;

void TStartForm::PlaceInsideDesktop() {
  const auto& gen = FStnMod->FUtilStn.Gen;
  QRect desktop;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    desktop = screen->virtualGeometry();
  const QRect window(gen.Left, gen.Top, OuterWidth, OuterHeight);
  if (desktop.contains(window))
    move(gen.Left, gen.Top);
  else
    move(0, 0);
}

int TStartForm::Lang() const {
  return static_cast<int>(FLang.GetLangCodeCur());
}

void TStartForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  UpdateUI();
}

void TStartForm::UpdateStn() {
  const TUtilGenSettings& gen = FStnMod->FUtilStn.Gen;
  // A stored language that no longer exists is reported, and the launcher keeps its
  // language, so that the program still starts and the user can choose another one.
  Reported([&] { FLang.SetLangByCode(static_cast<std::uint32_t>(gen.Lang)); });
  TQorApplication::SetQtLanguage(FLang.GetLangCodeCur());
  PassGenSettings(*FOscForm);
  if (FConfForm)
    PassGenSettings(*FConfForm);
}

void TStartForm::SetConfMainForm(TConfMainForm* form) {
  FConfForm = form;
  if (!form)
    return;
  form->OnWriteOptionsChanged = [this](const TUtilGenSettings& gen) {
    TUtilGenSettings& stored = FStnMod->FUtilStn.Gen;
    stored.ConfBackupEn = gen.ConfBackupEn;
    stored.ConfVerifyEn = gen.ConfVerifyEn;
    stored.ConfBackupDir = gen.ConfBackupDir;
  };
}

template <typename TForm> void TStartForm::PassGenSettings(TForm& form) {
  try {
    form.SetUtilGenSettings(FStnMod->FUtilStn.Gen);
  } catch (const ELangModuleError&) {
    // The window took the settings and kept its language; the launcher reports an
    // unknown language once, for all of them.
  }
}

void TStartForm::UpdateUI() {
  QString caption = QString::fromStdString(FLang.GetStr("START_FORM_NAME")) +
                    QString::asprintf(" %.2u.%.2u", QorVersionMajor, QorVersionMinor);
  if (FAdminEn)
    caption += QString::fromStdString(FLang.GetStr("START_ADMIN_MODE"));
  else if (FDebugEn)
    caption += QString::fromStdString(FLang.GetStr("START_DEBUG_MODE"));
  setWindowTitle(caption);

  FOscBtn->setText(QString::fromStdString(FLang.GetStr("START_OSC_BTN")));
  FConfBtn->setText(QString::fromStdString(FLang.GetStr("START_CONF_BTN")));
  FStnBtn->setText(QString::fromStdString(FLang.GetStr("START_STN_BTN")));

  FOscBtn->move(10, 10);
  FConfBtn->move(10, FOscBtn->geometry().bottom() + 1 + 10);
  FStnBtn->move(10, FConfBtn->geometry().bottom() + 1 + 10);
}

void TStartForm::OscBtnClick() {
  if (FOscForm->isMinimized()) {
    FOscForm->showNormal();
    return;
  }
  FOscForm->move(x() + frameGeometry().width(), y());
  FOscForm->show();
  FOscForm->raise();
}

void TStartForm::ConfBtnClick() {
  if (!FConfForm)
    return;
  if (FConfForm->isMinimized()) {
    FConfForm->showNormal();
    return;
  }
  FConfForm->move(x() + frameGeometry().width(), y());
  if (FConfForm->isVisible())
    return;
  PassGenSettings(*FConfForm);
  FConfForm->show();
}

void TStartForm::StnBtnClick() {
  FStnForm->FStn = FStnMod->FUtilStn;
  try {
    FStnForm->SetLang(FStnMod->FUtilStn.Gen.Lang);
  } catch (const ELangModuleError&) {
    // A stored language that does not exist (reported at start): the dialog opens in
    // English, so that the user can choose a language there.
    FStnForm->SetLang(0);
  }
  FStnForm->move(pos());
  FStnForm->exec();
}

void TStartForm::StnFormCloseOk() {
  FStnMod->FUtilStn = FStnForm->FStn;
  UpdateStn();
  UpdateUI();
}

void TStartForm::StnFormClose() {
  UpdateUI();
}

void TStartForm::OscSettingsChanged() {
  FStnMod->FOscStn = FOscForm->OscSettings();
}

void TStartForm::closeEvent(QCloseEvent* event) {
  if (FClosed) {
    event->accept();
    return;
  }
  // The configuration window may keep the program open: its characteristic editor asks
  // about changes not yet applied, and a cancel there cancels the close.
  if (FConfForm && FConfForm->isVisible() && !FConfForm->close()) {
    event->ignore();
    return;
  }
  if (FOscForm->isVisible())
    FOscForm->close();
  auto& stn = FStnMod->FUtilStn;
  stn.Gen.Left = x();
  stn.Gen.Top = y();
  stn.OscForm.Width = FOscForm->width();
  stn.OscForm.Height = FOscForm->height();
  Reported([&] { FStnMod->SaveReg(); }, FStnMod->FUtilStn.Gen.Lang);
  FClosed = true;
  event->accept();
  if (OnClosed)
    OnClosed();
}

} // namespace qor
