// The oscilloscope window's service strip above the display: recording the stream,
// playing a recording back, the reference echo and the export of what is shown.
#include "lang_qt.h"
#include "osc_main.h"

#include "atomic_file.h"
#include "device_regs.h"
#include "osc_csv.h"
#include "osc_panel.h"
#include "osc_playback.h"
#include "osc_recording.h"
#include "osc_reference_file.h"
#include "plot_math.h"
#include "plot_widget.h"
#include "sensor_unit.h"
#include "utf8_path.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace qor {

namespace {

// Every strip button shows text only, and its text is empty until UpdateServiceBar sets it. The
// object name lets the button be found by name later.
QToolButton* StripButton(QWidget* parent, const char* name, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setCheckable(checkable);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// toStdString yields UTF-8, so a name with non-Latin letters reaches PathFromUtf8 intact.
std::filesystem::path FsPath(const QString& path) {
  return PathFromUtf8(path.toStdString());
}

// A text with %1..%9 replaced, as the language tables write them.
QString FormatQ(const QString& text, std::initializer_list<QString> values) {
  // The values go through UTF-8 std::strings so that FormatText, which works on std::string, does
  // the substitution in one place for both languages.
  std::vector<std::string> v;
  for (const QString& s : values)
    v.push_back(s.toStdString());
  return QString::fromStdString(FormatText(text.toStdString(), v));
}

// The offset in the reference tooltip is shown through PlotFormatNumber with 1 as its second
// argument.
QString Decimal(double v) {
  return QString::fromStdString(PlotFormatNumber(v, 1));
}

// Calls back when the watched widget changes its size.
class TResizeWatch final : public QObject {
public:
  // The filter is parented to the watched bar, so it is deleted together with the bar.
  TResizeWatch(QObject* parent, std::function<void()> f) : QObject(parent), F(std::move(f)) {}
  // The event is not consumed: the base result passes the resize on, so the bar still lays itself
  // out after F has run.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize)
      F();
    return QObject::eventFilter(watched, event);
  }

private:
  // F is called on every resize of the watched widget; here that is PlaceServiceLabel.
  std::function<void()> F;
};

} // namespace

// The bar has two lines. The first holds the buttons and the status label. The second stays empty
// until PlaceServiceLabel moves the label down. All texts stay empty until UpdateServiceBar fills
// them.
void TOscMainForm::BuildServiceBar() {
  FServiceBar = new QWidget(this);
  FServiceBar->setObjectName(QStringLiteral("FServiceBar"));
  auto* lines = new QVBoxLayout(FServiceBar);
  lines->setContentsMargins(3, 3, 3, 0);
  lines->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(3);
  lines->addLayout(row);
  FServiceRow = row;
  FServiceLine = new QHBoxLayout;
  lines->addLayout(FServiceLine);
  // Whenever the bar's width changes, the status label is checked again: beside the buttons, or on
  // the line below.
  FServiceBar->installEventFilter(new TResizeWatch(FServiceBar, [this] { PlaceServiceLabel(); }));
  FRecordBtn = StripButton(FServiceBar, "FRecordBtn", true);
  FPlayBtn = StripButton(FServiceBar, "FPlayBtn", true);
  FPauseBtn = StripButton(FServiceBar, "FPauseBtn", true);
  FStepBtn = StripButton(FServiceBar, "FStepBtn", false);
  FSpeedLbl = new QLabel(FServiceBar);
  FSpeedLbl->setObjectName(QStringLiteral("FSpeedLbl"));
  FSpeedCmb = new QComboBox(FServiceBar);
  FSpeedCmb->setObjectName(QStringLiteral("FSpeedCmb"));
  // One empty item is added per entry of OscPlaySpeeds, so a combo index maps directly to an index
  // into OscPlaySpeeds.
  for (std::size_t i = 0; i < OscPlaySpeeds.size(); ++i)
    FSpeedCmb->addItem(QString()); // "x0,25" to "x4", from the texts (UpdateServiceBar)
  FSpeedCmb->setCurrentIndex(static_cast<int>(OscPlaySpeedNormal));
  FSpeedLbl->setBuddy(FSpeedCmb);
  FRefBtn = StripButton(FServiceBar, "FRefBtn", false);
  FRefBtn->setPopupMode(QToolButton::InstantPopup);
  FRefMenu = new QMenu(FRefBtn);
  FRefMenu->setObjectName(QStringLiteral("FRefMenu"));
  // The actions keep this order: keep, clear, save, load. The connects below and UpdateServiceBar
  // address them by index 0 to 3. refNames must hold at least FRefActs.size() names.
  const char* refNames[] = {"FRefKeepAct", "FRefClearAct", "FRefSaveAct", "FRefLoadAct"};
  for (std::size_t i = 0; i < FRefActs.size(); ++i) {
    FRefActs[i] = FRefMenu->addAction(QString());
    FRefActs[i]->setObjectName(QString::fromLatin1(refNames[i]));
  }
  FRefBtn->setMenu(FRefMenu);
  FExportBtn = StripButton(FServiceBar, "FExportBtn", false);
  FExportBtn->setPopupMode(QToolButton::InstantPopup);
  FExportMenu = new QMenu(FExportBtn);
  FExportMenu->setObjectName(QStringLiteral("FExportMenu"));
  const char* exportNames[] = {"FExportPngAct", "FExportPngSizeAct", "FExportCsvAct"};
  for (std::size_t i = 0; i < FExportActs.size(); ++i) {
    FExportActs[i] = FExportMenu->addAction(QString());
    FExportActs[i]->setObjectName(QString::fromLatin1(exportNames[i]));
  }
  FExportBtn->setMenu(FExportMenu);
  FServiceLbl = new QLabel(FServiceBar);
  FServiceLbl->setObjectName(QStringLiteral("FServiceLbl"));
  // The label gives way first: at the window's least width the buttons keep their room.
  FServiceLbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The buttons come first. The label is added last with stretch 1, so it takes whatever width is
  // left over.
  for (QWidget* w : std::initializer_list<QWidget*>{FRecordBtn, FPlayBtn, FPauseBtn, FStepBtn,
                                                    FSpeedLbl, FSpeedCmb, FRefBtn, FExportBtn})
    row->addWidget(w);
  row->addWidget(FServiceLbl, 1);

  connect(FRecordBtn, &QToolButton::clicked, this, [this] { RecordClick(); });
  connect(FPlayBtn, &QToolButton::clicked, this, [this] { PlayClick(); });
  // clicked passes the state the checkable button has after the click. Unchecking it therefore
  // resumes play, or restarts it.
  connect(FPauseBtn, &QToolButton::clicked, this, [this](bool on) { SetPlayPaused(on); });
  connect(FStepBtn, &QToolButton::clicked, this, [this] { PlayStep(); });
  // activated fires only on a choice made by the user. The setCurrentIndex call in SetPlaySpeed
  // therefore does not loop back into this handler.
  connect(FSpeedCmb, &QComboBox::activated, this, [this](int index) { SetPlaySpeed(index); });
  connect(FRefActs[0], &QAction::triggered, this, [this] { KeepReference(); });
  connect(FRefActs[1], &QAction::triggered, this, [this] { ClearReference(); });
  connect(FRefActs[2], &QAction::triggered, this, [this] {
    if (const QString name = AskSave(TFileKind::Reference); !name.isEmpty())
      SaveReference(name);
  });
  connect(FRefActs[3], &QAction::triggered, this, [this] {
    if (const QString name = AskOpen(TFileKind::Reference); !name.isEmpty())
      LoadReference(name);
  });
  connect(FExportActs[0], &QAction::triggered, this, [this] {
    if (const QString name = AskSave(TFileKind::Png); !name.isEmpty())
      ExportPng(name);
  });
  // Asks for the picture size before the file name. A cancel at either step writes nothing.
  connect(FExportActs[1], &QAction::triggered, this, [this] {
    const QSize shown = FOscPanel->Chart()->size();
    std::optional<QSize> size;
    // When the AskExportSize hook is set, it replaces the dialog entirely.
    if (AskExportSize) {
      size = AskExportSize(shown);
    } else {
      QDialog box(this);
      box.setObjectName(QStringLiteral("FExportSizeDlg"));
      box.setWindowTitle(T("STR_SIZE_TITLE"));
      auto* grid = new QGridLayout(&box);
      QSpinBox* edits[2]{};
      const char* labels[2] = {"STR_SIZE_WIDTH", "STR_SIZE_HEIGHT"};
      const char* names[2] = {"FExportWidthEdit", "FExportHeightEdit"};
      const int values[2] = {shown.width(), shown.height()};
      for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(T(labels[i]), &box);
        label->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Lbl"));
        edits[i] = new QSpinBox(&box);
        edits[i]->setObjectName(QString::fromLatin1(names[i]));
        // The spin boxes keep each side within OscExportSizeMin..OscExportSizeMax, which are the
        // limits ExportPng enforces. A shown size outside these limits starts at the nearer limit.
        edits[i]->setRange(OscExportSizeMin, OscExportSizeMax);
        edits[i]->setValue(values[i]);
        edits[i]->setAccessibleName(label->text());
        label->setBuddy(edits[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(edits[i], i, 1);
      }
      auto* ok = new QPushButton(T("STR_OK_BTN"), &box);
      ok->setObjectName(QStringLiteral("FExportSizeOkBtn"));
      ok->setDefault(true);
      // The Cancel text is reused from the DAC warning row of the language table.
      auto* cancel = new QPushButton(T("STR_DACWRN_CANCEL_BTN"), &box);
      cancel->setObjectName(QStringLiteral("FExportSizeCancelBtn"));
      connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
      connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
      grid->addWidget(ok, 2, 0);
      grid->addWidget(cancel, 2, 1);
      // A rejected dialog leaves size empty, and the handler returns at the check just below.
      if (box.exec() == QDialog::Accepted)
        size = QSize(edits[0]->value(), edits[1]->value());
    }
    if (!size)
      return;
    if (const QString name = AskSave(TFileKind::Png); !name.isEmpty())
      ExportPng(name, *size);
  });
  connect(FExportActs[2], &QAction::triggered, this, [this] {
    if (const QString name = AskSave(TFileKind::Csv); !name.isEmpty())
      ExportCsv(name);
  });
}

// Re-sets every text on each call, so a change of language shows at the next call. Does nothing
// before BuildServiceBar has run.
void TOscMainForm::UpdateServiceBar() {
  if (!FServiceBar)
    return;
  FRecordBtn->setText(T("STR_REC_BTN"));
  FPlayBtn->setText(T("STR_PLAY_BTN"));
  FPauseBtn->setText(T("STR_PAUSE_BTN"));
  FStepBtn->setText(T("STR_STEP_BTN"));
  FSpeedLbl->setText(T("STR_SPEED_LBL"));
  // The combo box takes its accessible name from the label's new text.
  FSpeedCmb->setAccessibleName(FSpeedLbl->text());
  for (std::size_t i = 0; i < OscPlaySpeeds.size(); ++i) {
    const double speed = OscPlaySpeeds[i];
    // Whole speeds are shown without decimals and others with two. For example, 2 becomes "×2" and
    // 0.25 is passed with two digits.
    FSpeedCmb->setItemText(
        static_cast<int>(i),
        FormatQ(T("STR_SPEED_ITEM"), {QString::fromStdString(PlotFormatNumber(
                                         speed, speed == static_cast<int>(speed) ? 0 : 2))}));
  }
  FRefBtn->setText(T("STR_REF_BTN"));
  FExportBtn->setText(T("STR_EXPORT_BTN"));
  const char* refTexts[] = {"STR_REF_KEEP", "STR_REF_CLEAR", "STR_REF_SAVE", "STR_REF_LOAD"};
  for (std::size_t i = 0; i < FRefActs.size(); ++i)
    FRefActs[i]->setText(T(refTexts[i]));
  const char* exportTexts[] = {"STR_EXPORT_PNG", "STR_EXPORT_PNG_SIZE", "STR_EXPORT_CSV"};
  for (std::size_t i = 0; i < FExportActs.size(); ++i)
    FExportActs[i]->setText(T(exportTexts[i]));

  // During play the record button is hidden and the pause, step and speed controls are shown. When
  // play stops, the reverse holds.
  const bool playing = Playing();
  FRecordBtn->setChecked(Recording());
  FRecordBtn->setEnabled(!playing);
  FPlayBtn->setChecked(playing);
  FPauseBtn->setVisible(playing);
  FStepBtn->setVisible(playing);
  FSpeedLbl->setVisible(playing);
  FSpeedCmb->setVisible(playing);
  // While playing the strip needs its room for the play controls: recording waits.
  FRecordBtn->setVisible(!playing);
  // At the end of a recording the pause button shows as checked. A click then unchecks it, and
  // SetPlayPaused(false) starts play from the first frame.
  if (playing)
    FPauseBtn->setChecked(FPlayer->Paused() || FPlayer->Finished());
  // Clear and Save are enabled only while a reference is held. Keep and Load are always enabled.
  const TOscReference& ref = Reference();
  FRefActs[1]->setEnabled(!ref.Empty());
  FRefActs[2]->setEnabled(!ref.Empty());
  if (ref.Empty()) {
    FRefBtn->setToolTip(QString());
  } else {
    // A power of 0 is shown as the STR_REF_AUTO text, not as the number 0.
    const QString power = ref.Ctr.Power == 0 ? T("STR_REF_AUTO") : QString::number(ref.Ctr.Power);
    // The stored offset is halved to get microseconds. For example, Offset 25 is shown as 12.5.
    FRefBtn->setToolTip(FormatQ(T("STR_REF_INFO"), {QString::number(ref.Ctr.Period),
                                                    Decimal(ref.Ctr.Offset * 0.5), power}));
  }

  // The texts are checked in order, and a later one replaces an earlier one. The recording status
  // beats the play status, which beats the note about the last saved recording.
  QString text;
  if (FRecSaved)
    text = FormatQ(T("STR_REC_SAVED"), {QString::number(FRecSaved->Frames), FRecSaved->Name});
  if (Recording()) {
    text = FormatQ(T("STR_REC_STATUS"), {QString::number(RecordedFrames())});
  } else if (playing) {
    const TOscPlaybackClock& c = FPlayer->Clock();
    const QString name = QFileInfo(FPlayPath).fileName();
    // Shows the next frame's position out of the total, or the end text once the clock is at its
    // end.
    text = c.AtEnd() ? FormatQ(T("STR_PLAY_END"), {name})
                     : FormatQ(T("STR_PLAY_STATUS"),
                               {name, QString::number(c.Next()), QString::number(c.Count())});
  }
  FServiceLbl->setText(text);
  FServiceLbl->setToolTip(text);
  // A new text may no longer fit, or may fit again, so the label's place is checked here as well
  // as on resize.
  PlaceServiceLabel();
}

// The stretch added to the row exists exactly while the label sits on the second line. Each move
// adds or removes it together with the label.
void TOscMainForm::PlaceServiceLabel() {
  if (!FServiceLbl)
    return;
  // Beside the buttons while the text fits there, on a line of its own below them when
  // the window is too narrow; no line of its own when there is nothing to say.
  int used = 0;
  // Only visible widgets other than the label count, each with its hint width plus the row
  // spacing.
  for (int i = 0; i < FServiceRow->count(); ++i) {
    const QWidget* w = FServiceRow->itemAt(i)->widget();
    if (w && w != FServiceLbl && !w->isHidden())
      used += w->sizeHint().width() + FServiceRow->spacing();
  }
  const QMargins m = FServiceBar->layout()->contentsMargins();
  // For example: a bar 600 px wide, with margins 3 and 3 and buttons using 500, leaves a room of
  // 94.
  const int room = FServiceBar->width() - m.left() - m.right() - used;
  const QString text = FServiceLbl->text();
  // A text with an advance of 91 needs 91 + 4 = 95, which is more than 94, so the label goes
  // below. An empty text always stays in the row.
  const bool below =
      !text.isEmpty() && FServiceLbl->fontMetrics().horizontalAdvance(text) + 4 > room;
  // Returning when the place is unchanged keeps repeated resizes from adding one stretch after
  // another.
  const bool isBelow = FServiceLine->indexOf(FServiceLbl) >= 0;
  if (below == isBelow)
    return;
  if (below) {
    FServiceRow->removeWidget(FServiceLbl);
    FServiceRow->addStretch(1); // the buttons keep to the left
    FServiceLine->addWidget(FServiceLbl, 1);
  } else {
    FServiceLine->removeWidget(FServiceLbl);
    // The stretch was the last item added to the row, so taking the last item removes exactly that
    // stretch.
    delete FServiceRow->takeAt(FServiceRow->count() - 1); // the stretch
    FServiceRow->addWidget(FServiceLbl, 1);
  }
}

// Puts the path and the reason into the single file-error text.
QString TOscMainForm::FileError(const QString& path, const QString& reason) const {
  return FormatQ(T("STR_MSG_FILE_ERROR"), {path, reason});
}

// When IsDirectTarget holds for the path, the user gets the not-a-file message and true is
// returned. Callers then stop without opening the path.
bool TOscMainForm::NotAFile(const QString& path) {
  if (!IsDirectTarget(FsPath(path)))
    return false;
  Message(FileError(path, T("STR_MSG_NOT_FILE")));
  return true;
}

// Remembers the chosen directory in FLastDir, so the next save or open dialog starts there.
QString TOscMainForm::AskSave(TFileKind kind) {
  QString name;
  if (AskSaveFileName) {
    name = AskSaveFileName(kind);
  } else {
    const char* filters[] = {"STR_FILTER_REC", "STR_FILTER_REF", "STR_FILTER_PNG",
                             "STR_FILTER_CSV"};
    const char* suffixes[] = {"qrec", "qref", "png", "csv"};
    // The kind's number indexes the filter and suffix arrays, so their order must follow
    // TFileKind's order.
    const auto k = static_cast<std::size_t>(kind);
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FSaveDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(FLastDir);
    dialog.setNameFilter(T(filters[k]));
    // The default suffix is added when the typed name has no extension.
    dialog.setDefaultSuffix(QString::fromLatin1(suffixes[k]));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      name = dialog.selectedFiles().constFirst();
  }
  if (!name.isEmpty())
    FLastDir = QFileInfo(name).absolutePath();
  return name;
}

// A cancelled dialog returns an empty name, which leaves FLastDir unchanged.
QString TOscMainForm::AskOpen(TFileKind kind) {
  QString name;
  if (AskOpenFileName) {
    name = AskOpenFileName(kind);
  } else {
    const char* filters[] = {"STR_FILTER_REC", "STR_FILTER_REF", "STR_FILTER_PNG",
                             "STR_FILTER_CSV"};
    name = QFileDialog::getOpenFileName(this, QString(), FLastDir,
                                        T(filters[static_cast<std::size_t>(kind)]));
  }
  if (!name.isEmpty())
    FLastDir = QFileInfo(name).absolutePath();
  return name;
}

// ---- Record ---------------------------------------------------------------------------

int TOscMainForm::RecordedFrames() const {
  // Counts 0 while no recorder exists.
  return FRecorder ? static_cast<int>(FRecorder->Count()) : 0;
}

// One button both starts and stops recording. A start needs both a connected sensor and a running
// stream.
void TOscMainForm::RecordClick() {
  if (Recording()) {
    StopRecord();
  } else if (!FOscConnected || !Streaming()) {
    // A recording starts with the sensor's identity, read when the stream connects.
    Message(T("STR_MSG_START_OSC"));
  } else if (const QString name = AskSave(TFileKind::Recording); !name.isEmpty()) {
    StartRecord(name);
  }
  UpdateServiceBar();
}

// Returns false without a message while a recording or a play is already under way.
bool TOscMainForm::StartRecord(const QString& path) {
  if (Recording() || Playing())
    return false;
  if (!FOscConnected || !Streaming()) {
    Message(T("STR_MSG_START_OSC"));
    UpdateServiceBar();
    return false;
  }
  if (NotAFile(path))
    return false;
  // Any failure to open the file is read through Error() before the header is written.
  auto writer = std::make_unique<TOscRecFileWriter>(FsPath(path));
  TOscRecHeader h;
  // Whole seconds since the epoch, as std::time returns them.
  h.StartTime = static_cast<std::int64_t>(std::time(nullptr));
  h.Identity = OscRecIdentity(FSensor->RAM.Control, FSensor->RAM_Ext);
  h.Request =
      Osc_Request_Block(FSensor->SM_Osc_Control_Data(), FSensor->SM_Osc_Control_Data_DAC_Mode());
  // An open error skips the header write. Either error leaves no recorder behind and abandons the
  // file.
  std::error_code ec = writer->Error();
  if (!ec)
    ec = writer->Header(h);
  if (ec) {
    writer->Abandon();
    Message(FileError(path, QString::fromStdString(ec.message())));
    UpdateServiceBar();
    return false;
  }
  // The request block is kept apart from the writer, because every later frame is compared against
  // it.
  FRecorder = std::move(writer);
  FRecordRequest = h.Request;
  FRecordPath = path;
  // Frame times are counted from this moment on the runtime's clock.
  FRecordStart = FRuntime->Now();
  UpdateServiceBar();
  return true;
}

void TOscMainForm::RecordFrame(const TOscMeasData& M) {
  // A recording holds one period, offset, amplification and test mode, those of its
  // header: a frame asked with others (by hand, a DAC test or calculation) ends it whole
  // with the frames before the change, and says why. A frame asked before the recording
  // began, still on its way then, is not the recording's.
  if (Osc_Request_Block(M.Request.Ctr, M.Request.DACMode) != FRecordRequest) {
    // Expects FRecorder to be set. A mismatch on the very first frame, while the sensor is still
    // asked with the recording's values, is dropped rather than ending the recording.
    if (FRecorder->Count() == 0 &&
        Osc_Request_Block(FSensor->SM_Osc_Control_Data(),
                          FSensor->SM_Osc_Control_Data_DAC_Mode()) == FRecordRequest)
      return;
    const QString name = QFileInfo(FRecordPath).fileName();
    // The message needs the frame count of the saved note, so it is shown only when the stop
    // succeeded.
    if (StopRecord() && FRecSaved)
      Message(
          FormatQ(T("STR_MSG_REC_CONTROL_CHANGED"), {name, QString::number(FRecSaved->Frames)}));
    return;
  }
  TOscRecFrame f;
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(FRuntime->Now() - FRecordStart).count();
  // A negative difference is stored as 0, so frame times never wrap around the unsigned field.
  f.TimeUs = static_cast<std::uint64_t>(std::max<std::int64_t>(us, 0));
  // Decoding a reply and building it again gives the same bytes as came over the line.
  f.Payload = Osc_Reply_Block(M);
  // On a failed frame write the recorder and the saved note are both dropped. The status line then
  // shows nothing about this recording.
  if (const std::error_code ec = FRecorder->Frame(f)) {
    // A full disk: nothing half-written stays behind.
    FRecorder->Abandon();
    FRecorder.reset();
    FRecSaved.reset();
    Message(FileError(FRecordPath, QString::fromStdString(ec.message())));
  }
  UpdateServiceBar();
}

// Returns true when there is nothing to stop.
bool TOscMainForm::StopRecord() {
  if (!FRecorder)
    return true;
  // FRecorder is emptied before Finish, so RecordedFrames reports 0 from here on.
  const std::unique_ptr<TOscRecFileWriter> writer = std::move(FRecorder);
  const std::error_code ec = writer->Finish();
  if (ec) {
    FRecSaved.reset();
    Message(FileError(FRecordPath, QString::fromStdString(ec.message())));
  } else {
    FRecSaved = TRecSaved{writer->Count(), QFileInfo(FRecordPath).fileName()};
  }
  UpdateServiceBar();
  // True only when Finish succeeded; RecordFrame relies on this to decide whether to explain why
  // the recording ended.
  return !ec;
}

// ---- Play -----------------------------------------------------------------------------

void TOscMainForm::PlayClick() {
  // Play refuses while the stream runs, while the calculation module holds the sensor, or while
  // the DAC calculation works.
  if (Playing()) {
    StopPlay();
  } else if (Streaming() || ModuleHolds() || DACCalcWorking()) {
    Message(T("STR_MSG_STOP_OSC"));
  } else if (const QString name = AskOpen(TFileKind::Recording); !name.isEmpty()) {
    Play(name);
  }
  UpdateServiceBar();
}

bool TOscMainForm::Play(const QString& path) {
  // The display shows one stream at a time: the sensor's or the recording's.
  if (Streaming() || ModuleHolds() || DACCalcWorking()) {
    Message(T("STR_MSG_STOP_OSC"));
    UpdateServiceBar();
    return false;
  }
  // A player already running is stopped first, so a new file replaces the old one.
  StopPlay();
  // A pipe or a device is no recording: a pipe without a writer would hold the window
  // waiting for one.
  if (NotAFile(path)) {
    UpdateServiceBar();
    return false;
  }
  TOscRecording rec;
  // The load can return frames together with an error: the frames that come before the damage.
  const TOscRecError e = LoadOscRecording(FsPath(path), rec);
  const auto lang = static_cast<std::uint32_t>(Lang());
  // With no frames, a clean load means an empty recording; otherwise the load error is shown and
  // nothing plays.
  if (rec.Frames.empty()) {
    Message(e.Ok() ? FormatQ(T("STR_MSG_REC_EMPTY"), {path})
                   : FileError(path, QString::fromStdString(OscRecErrorText(e, lang))));
    UpdateServiceBar();
    return false;
  }
  // When frames exist but the load reported an error, a damaged-recording note is shown and those
  // frames are played.
  if (!e.Ok())
    Message(
        FormatQ(T("STR_MSG_REC_DAMAGED"), {path, QString::fromStdString(OscRecErrorText(e, lang)),
                                           QString::number(rec.Frames.size())}));
  // Only the profile in use now is kept here; others are kept as they are chosen during play.
  // StopPlay restores from these.
  FPlayProfCtr = {};
  KeepPlayProfile();
  // The panel's own sensor information is kept, so StopPlay can put it back after the recording's
  // has been shown.
  FPlayInfBuf = FCtrPanel->InfData();
  TOscInfData inf;
  const TOscRecIdentity& id = rec.Header.Identity;
  const std::string sn = OscRecSerial(id);
  inf.SN = sn.empty() ? "-" : sn;
  // The version is built from hex bytes of two digits each. For example, Main_ID[3]=1,
  // Main_ID[4]=0x2a, Board_Ver=3 and Board_Mod=0 give "01.2A [B-03.00]". Left at its default when
  // Main_ID[2] is 0.
  if (id.Main_ID[2] != 0)
    inf.Ver = (QStringLiteral("%1.%2 [B-%3.%4]")
                   .arg(id.Main_ID[3], 2, 16, QLatin1Char('0'))
                   .arg(id.Main_ID[4], 2, 16, QLatin1Char('0'))
                   .arg(id.Board_Ver, 2, 16, QLatin1Char('0'))
                   .arg(id.Board_Mod, 2, 16, QLatin1Char('0'))
                   .toUpper()
                   .left(16))
                  .toStdString();
  FCtrPanel->SetInfData(inf);
  // The player takes the recording. Its frames come back through OnFrame, and its end through
  // OnEnd.
  FPlayer = std::make_unique<TOscPlayer>(*FRuntime, std::move(rec));
  FPlayPath = path;
  FRecSaved.reset();
  // The envelope takes the recording's frames phase by phase, none of the stream's
  // before; the zero line stays the one the window has until the recording brings one of
  // its own (a recording begun in the window mid-stream holds no zero-line frame).
  FHaveFrame = false;
  FOscCalcModule.ClearEnvelope();
  FOscPanel->SetOscCtrlParam(FPlayer->Control());
  // The frame number is stored before PlayedFrame runs, so processing sees the index of the frame
  // being drawn.
  FPlayer->OnFrame = [this](const TOscMeasData& frame, std::size_t index, std::uint64_t stampUs) {
    FPlayFrameNo = static_cast<std::int64_t>(index);
    PlayedFrame(frame, stampUs);
  };
  FPlayer->OnEnd = [this] { PlayEnded(); };
  // A combo index outside the list is clamped to its ends.
  FPlayer->SetSpeed(OscPlaySpeeds[static_cast<std::size_t>(
      std::clamp(FSpeedCmb->currentIndex(), 0, static_cast<int>(OscPlaySpeeds.size()) - 1))]);
  UpdateServiceBar();
  // The callbacks and the speed are set before Start.
  FPlayer->Start();
  return true;
}

// Each played frame goes through the same ProcessFrame path as a live one.
void TOscMainForm::PlayedFrame(const TOscMeasData& M, std::uint64_t stampUs) {
  // The frames were taken at the recording's period and offset: the display keeps to
  // them while it plays (a change on the display would draw them at the wrong times).
  // (The amplification may fall back to automatic when the display's gain list is
  // shorter than the sensor's; it places nothing.)
  KeepPlayProfile(); // another profile may have been chosen since the frame before
  const TOscControlData want = FPlayer->Control();
  const TOscControlData shown = FOscPanel->GetOscCtrlParam();
  // Only period and offset are compared. A differing amplification does not reset the panel for
  // every frame.
  if (shown.Period != want.Period || shown.Offset != want.Offset)
    FOscPanel->SetOscCtrlParam(want);
  // For example, a stamp of 1,234,567 µs becomes 1234 ms; the remainder is dropped.
  FPlayStampMs = static_cast<std::int64_t>(stampUs / 1000);
  ProcessFrame(M);
  UpdateServiceBar();
}

// Stores a profile's display values the first time that profile is in use during play. Later
// visits keep the first values. An index outside 0..OscProfSlots-1 is ignored.
void TOscMainForm::KeepPlayProfile() {
  const int i = FOscPanel->OscSettings().ProfIndex;
  if (i < 0 || i >= OscProfSlots)
    return;
  std::optional<TOscControlData>& kept = FPlayProfCtr[static_cast<std::size_t>(i)];
  if (!kept)
    kept = FOscPanel->GetOscCtrlParam();
}

// Only the strip changes at the end; the last frame stays on the display.
void TOscMainForm::PlayEnded() {
  UpdateServiceBar();
}

// Does nothing when no player exists.
void TOscMainForm::StopPlay() {
  if (!FPlayer)
    return;
  FPlayer->Stop();
  FPlayer.reset();
  // The display gets back the values of the profile in use from before (the stored
  // profiles were never touched).
  const int i = FOscPanel->OscSettings().ProfIndex;
  // The display values are restored only for the profile in use now, and only if it was kept
  // during play.
  if (i >= 0 && i < OscProfSlots && FPlayProfCtr[static_cast<std::size_t>(i)])
    FOscPanel->SetOscCtrlParam(*FPlayProfCtr[static_cast<std::size_t>(i)]);
  // Puts back the panel's own sensor information in place of the recording's.
  FCtrPanel->SetInfData(FPlayInfBuf);
  UpdateServiceBar();
}

// After the last frame, un-pausing starts again from the first frame; otherwise play resumes where
// it stopped.
void TOscMainForm::SetPlayPaused(bool paused) {
  if (!FPlayer)
    return;
  if (paused)
    FPlayer->Pause();
  else if (FPlayer->Finished())
    FPlayer->Start(); // from the beginning again
  else
    FPlayer->Resume();
  UpdateServiceBar();
}

// Stepping is left to the player. Without a player only the strip is refreshed.
void TOscMainForm::PlayStep() {
  if (FPlayer)
    FPlayer->Step();
  UpdateServiceBar();
}

// Keeps the combo box and the player on the same clamped index. For example, 99 becomes the last
// speed.
void TOscMainForm::SetPlaySpeed(int index) {
  index = std::clamp(index, 0, static_cast<int>(OscPlaySpeeds.size()) - 1);
  if (FSpeedCmb->currentIndex() != index)
    FSpeedCmb->setCurrentIndex(index);
  if (FPlayer)
    FPlayer->SetSpeed(OscPlaySpeeds[static_cast<std::size_t>(index)]);
}

// ---- Reference echo -------------------------------------------------------------------

const TOscReference& TOscMainForm::Reference() const {
  // The reference lives in the panel, which draws it; the form only reads it from there.
  return FOscPanel->Reference();
}

// FHaveFrame is cleared when play starts. A reference therefore cannot be kept from the stream's
// envelope before the recording's first frame arrives.
bool TOscMainForm::KeepReference() {
  const TOscReference ref =
      OscReferenceFrom(FOscCalcModule.CalcData().ADCAverMax, FOscCalcModule.CalcData().Ctr);
  if (ref.Empty() || !FHaveFrame) {
    Message(T("STR_MSG_NO_ECHO"));
    return false;
  }
  // The new reference replaces any reference held before.
  FOscPanel->SetReference(ref);
  UpdateServiceBar();
  return true;
}

void TOscMainForm::ClearReference() {
  FOscPanel->SetReference({});
  UpdateServiceBar();
}

// The menu's Save entry is enabled only while a reference is held.
bool TOscMainForm::SaveReference(const QString& path) {
  if (NotAFile(path))
    return false;
  // Errors are put into words in the window's current language.
  const TOscRefError e = SaveOscReference(FsPath(path), Reference());
  if (!e.Ok()) {
    Message(FileError(
        path, QString::fromStdString(OscRefErrorText(e, static_cast<std::uint32_t>(Lang())))));
    return false;
  }
  return true;
}

// Only a reference that loaded without error replaces the one shown.
bool TOscMainForm::LoadReference(const QString& path) {
  TOscReference ref;
  const TOscRefError e = LoadOscReference(FsPath(path), ref);
  if (!e.Ok()) {
    // The reference shown stays as it was.
    Message(FileError(
        path, QString::fromStdString(OscRefErrorText(e, static_cast<std::uint32_t>(Lang())))));
    return false;
  }
  FOscPanel->SetReference(ref);
  UpdateServiceBar();
  return true;
}

// ---- Export ---------------------------------------------------------------------------

QImage TOscMainForm::ChartImage(QSize size) {
  // An empty size means the size shown on screen.
  TPlotWidget* chart = FOscPanel->Chart();
  const QSize shown = chart->size();
  const QSize s = size.isEmpty() ? shown : size;
  // At least 1×1, so a chart that has not been laid out still gives an image rather than a null
  // one.
  QImage image(s.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  // Drawn at the asked size: the chart lays itself out for it and back; no paint event
  // comes in between, so the window never shows the other size.
  if (s != shown)
    chart->resize(s);
  {
    QPainter p(&image);
    chart->PaintTo(p);
  }
  // Restores the shown size straight after painting, before any paint event can run.
  if (s != shown)
    chart->resize(shown);
  return image;
}

// A size outside the export limits returns false without a message. An empty size exports at the
// size shown on screen.
bool TOscMainForm::ExportPng(const QString& path, QSize size) {
  if (!size.isEmpty() && (size.width() < OscExportSizeMin || size.height() < OscExportSizeMin ||
                          size.width() > OscExportSizeMax || size.height() > OscExportSizeMax))
    return false;
  if (NotAFile(path))
    return false;
  // The whole PNG is encoded in memory before WriteFileAtomic is called. An encode failure
  // therefore writes nothing to the path.
  const QImage image = ChartImage(size);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) {
    Message(FileError(path, QStringLiteral("PNG")));
    return false;
  }
  if (const std::error_code ec =
          WriteFileAtomic(FsPath(path), std::string_view(bytes.constData(),
                                                         static_cast<std::size_t>(bytes.size())))) {
    Message(FileError(path, QString::fromStdString(ec.message())));
    return false;
  }
  return true;
}

bool TOscMainForm::ExportCsv(const QString& path) {
  // Refuses before any frame has arrived, whether from the sensor or from a recording.
  if (!FHaveFrame) {
    Message(T("STR_MSG_NO_FRAME"));
    return false;
  }
  if (NotAFile(path))
    return false;
  // The file holds the header plus one row: the last frame's number, its time in ms and its
  // values.
  const std::string text = OscCsvHeader() + OscCsvRow(FLastFrameNo, FLastFrameMs, *FLastFrame);
  if (const std::error_code ec = WriteFileAtomic(FsPath(path), text)) {
    Message(FileError(path, QString::fromStdString(ec.message())));
    return false;
  }
  return true;
}

} // namespace qor
