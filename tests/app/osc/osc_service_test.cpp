// The oscilloscope window's service strip on the manual clock: a recording of the
// stream that survives a broken line, a recording played into the display and the values
// table without the sensor (pause, step, speed; Start and Play against each other), the
// reference echo drawn at its own times at two zoom levels, and the export of the chart
// and of the current frame.
#include "Edit_Int.h"
#include "ExtStringGrid.h"
#include "osc_csv.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "osc_playback.h"
#include "osc_recording.h"
#include "osc_reference_file.h"
#include "osc_window_bench.h"
#include "plot_widget.h"
#include "tcolor_qt.h"
#include "temp_dir.h"
#include "util_settings.h"

#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

using namespace qor;
using namespace std::chrono_literals;

namespace {

QString Path(const std::filesystem::path& p) {
  return QString::fromStdString(p.string());
}

// Ten frames 50 ms apart taken at period 10 us, offset 200 us, amplification 2; frame k
// has the echo time 100 + k and phase k mod 4.
void WriteRecording(const std::filesystem::path& path, bool cut = false) {
  TOscRecHeader h;
  h.Request = Osc_Request_Block({.Power = 2, .Period = 10, .Offset = 400}, 0);
  std::string bytes = OscRecHeaderBytes(h);
  for (int k = 0; k < 10; ++k) {
    TOscMeasData d;
    d.Table.Float[0] = static_cast<float>(2 * (100 + k));
    d.Table.UInt16_ADC[2] = static_cast<std::uint16_t>(k % 4);
    d.ADC.Size = 200;
    for (int i = 0; i < 200; ++i)
      d.ADC.Data[i] = 900 + i;
    bytes += OscRecFrameBytes({static_cast<std::uint64_t>(k) * 50000, Osc_Reply_Block(d)});
  }
  if (cut)
    bytes.resize(bytes.size() - 100); // the last frame cut short, no end record
  else
    bytes += OscRecEndBytes(10);
  std::ofstream(path, std::ios::binary) << bytes;
}

struct TBench : test::TOscWindowBench {
  test::TTempDir dir;
  QString Time() { return w.CtrPanel().Table()->Cell(1, 1); }
};

} // namespace

class TOscServiceTest : public QObject {
  Q_OBJECT

private slots:
  void controlsAreNamedInBothLanguages() {
    TBench b;
    for (int lang : {0, 1}) {
      b.w.SetLang(lang);
      b.w.UpdateUI();
      for (QToolButton* btn : {b.w.RecordBtn(), b.w.PlayBtn(), b.w.PauseBtn(), b.w.StepBtn(),
                               b.w.RefBtn(), b.w.ExportBtn()}) {
        QVERIFY(!btn->objectName().isEmpty());
        QVERIFY(!btn->text().isEmpty());
      }
      QVERIFY(!b.w.SpeedCmb()->accessibleName().isEmpty());
    }
    QCOMPARE(b.w.RecordBtn()->text(), QStringLiteral("Запись"));
  }

  // Recorded while shown; the line breaking off ends the recording with every frame
  // that came, under its name, and nothing else is left in the folder.
  void recordKeepsWhatCameWhenTheLineBreaks() {
    TBench b;
    const auto file = b.dir.Path() / "tank7.qrec";
    // Not streaming: refused with the reason.
    QVERIFY(!b.w.StartRecord(Path(file)));
    QCOMPARE(b.messages.size(), 1);
    QVERIFY(b.StreamFrames(2));
    QVERIFY(b.w.StartRecord(Path(file)));
    QVERIFY(b.w.RecordBtn()->isChecked());
    QVERIFY(!std::filesystem::exists(file)); // only its temporary file so far
    const int before = b.w.FramesShown();
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.FramesShown() >= before + 5; }, 10s, 5ms));
    const int recorded = b.w.RecordedFrames();
    QVERIFY(recorded >= 5);
    b.dev.Silent = true;
    QVERIFY(b.Idle());
    QVERIFY(!b.w.Recording());
    QVERIFY(!b.w.RecordBtn()->isChecked());
    TOscRecording rec;
    const TOscRecError e = LoadOscRecording(file, rec);
    QVERIFY2(e.Ok(), OscRecErrorText(e, 0).c_str());
    QCOMPARE(static_cast<int>(rec.Frames.size()), recorded);
    QCOMPARE(OscRecControl(rec.Header.Request), b.w.Sensor().SM_Osc_Control_Data());
    QCOMPARE(static_cast<int>(std::distance(std::filesystem::directory_iterator(b.dir.Path()),
                                            std::filesystem::directory_iterator())),
             1);
    // A folder that does not exist: refused with the file's name, nothing recorded.
    b.dev.Silent = false;
    QVERIFY(b.StreamFrames(b.w.FramesShown() + 2));
    b.messages.clear();
    QVERIFY(!b.w.StartRecord(Path(b.dir.Path() / "missing" / "a.qrec")));
    QCOMPARE(b.messages.size(), 1);
    QVERIFY(b.messages[0].contains("a.qrec"));
    QVERIFY(!b.w.Recording());
  }

  // Targets that cannot hold a recording or an export are refused before anything is
  // claimed: a folder in the file's place, a device (/dev/null stays what it is), and a
  // folder deleted while the recording runs ends it at the next frame, not at Stop.
  void filesThatCannotBeWrittenAreRefusedAtOnce() {
    TBench b;
    QVERIFY(b.StreamFrames(4));
    QVERIFY(b.w.KeepReference());
    b.messages.clear();
    std::filesystem::create_directory(b.dir.Path() / "tank7.qrec");
    QVERIFY(!b.w.StartRecord(Path(b.dir.Path() / "tank7.qrec")));
    QCOMPARE(b.messages.size(), 1);
    QVERIFY(!b.w.Recording());
    const QString null = QStringLiteral("/dev/null");
    QVERIFY(!b.w.StartRecord(null));
    QVERIFY(!b.w.SaveReference(null));
    QVERIFY(!b.w.ExportPng(null));
    QVERIFY(!b.w.ExportCsv(null));
    QCOMPARE(b.messages.size(), 5);
    QVERIFY(!b.w.Recording());
    QVERIFY(std::filesystem::is_character_file("/dev/null"));

    const auto folder = b.dir.Path() / "site";
    std::filesystem::create_directory(folder);
    QVERIFY(b.w.StartRecord(Path(folder / "a.qrec")));
    const int shown = b.w.FramesShown();
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.FramesShown() >= shown + 2; }, 10s, 5ms));
    std::filesystem::remove_all(folder);
    b.messages.clear();
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.FramesShown() >= shown + 4; }, 10s, 5ms));
    QVERIFY(!b.w.Recording());
    QCOMPARE(b.messages.size(), 1);
    QVERIFY(b.messages[0].contains("a.qrec"));
    QVERIFY(!b.w.ServiceLabel()->text().contains("a.qrec"));
    QVERIFY(b.w.Streaming()); // the stream goes on
  }

  // A recording keeps one set of control values: a period changed by hand during it ends
  // it whole with the frames before the change, and says so; the stream goes on.
  void aControlChangeEndsTheRecordingWhole() {
    TBench b;
    QVERIFY(b.StreamFrames(2));
    const auto file = b.dir.Path() / "tank7.qrec";
    QVERIFY(b.w.StartRecord(Path(file)));
    b.messages.clear(); // the scripted sensor's memory is no configuration image
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.RecordedFrames() >= 3; }, 10s, 5ms));
    const TOscControlData before = b.w.Sensor().SM_Osc_Control_Data();
    b.w.OscPanel().findChild<QToolButton*>("FPeriodPlusBtn")->click();
    QVERIFY(b.w.Sensor().SM_Osc_Control_Data() != before);
    QVERIFY(b.rt.AdvanceUntil([&] { return !b.w.Recording(); }, 10s, 5ms));
    QVERIFY(b.w.Streaming());
    QVERIFY2(b.messages.size() == 1, qPrintable(b.messages.join('\n')));
    TOscRecording rec;
    const TOscRecError e = LoadOscRecording(file, rec);
    QVERIFY2(e.Ok(), OscRecErrorText(e, 0).c_str());
    QVERIFY(rec.Frames.size() >= 3);
    QCOMPARE(OscRecControl(rec.Header.Request), before);
    QVERIFY2(
        b.messages[0].startsWith(
            QString("The recording \"tank7.qrec\" ended with %1 frames").arg(rec.Frames.size())),
        qPrintable(b.messages[0]));
  }

  // A language change leaves what is shown alone: the playback (and a running stream)
  // keep their period and offset, and the label of a recording ended before follows the
  // new language.
  void languageChangeDuringRecordAndPlay() {
    TBench b;
    const auto otherLanguage = [&] {
      TUtilGenSettings g = b.w.UtilGenSettings();
      g.Lang = 1 - g.Lang;
      b.w.SetUtilGenSettings(g);
    };
    b.w.OscPanel().SetOscCtrlParam({.Power = 1, .Period = 7, .Offset = 100}); // not saved
    QVERIFY(b.StreamFrames(4));
    otherLanguage();
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), b.w.Sensor().SM_Osc_Control_Data());
    QVERIFY(b.w.StartRecord(Path(b.dir.Path() / "tank7.qrec")));
    const int shown = b.w.FramesShown();
    QVERIFY(b.rt.AdvanceUntil([&] { return b.w.FramesShown() >= shown + 2; }, 10s, 5ms));
    QVERIFY(b.w.StopRecord());
    otherLanguage();
    QVERIFY2(b.w.ServiceLabel()->text().startsWith("Recorded"),
             qPrintable(b.w.ServiceLabel()->text()));
    b.w.StopStream();
    QVERIFY(b.Idle());

    const auto file = b.dir.Path() / "play.qrec";
    WriteRecording(file);
    QVERIFY(b.w.Play(Path(file)));
    b.w.SetPlayPaused(true);
    otherLanguage();
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Period, 10);
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Offset, 400);
  }

  // OK in the settings dialog during a playback: the display keeps the recording's
  // values, and what the dialog set is the profile's own when the playback ends.
  void settingsDialogDuringAPlayback() {
    TBench b;
    b.w.SetOscSettings(DefaultOscSettings());
    const auto file = b.dir.Path() / "play.qrec";
    WriteRecording(file);
    QVERIFY(b.w.Play(Path(file)));
    b.w.SetPlayPaused(true);
    test::RunSettingsDialog(
        b.w, [](TOscSettingsForm& f) { f.findChild<TEditInt*>("OscCtrPeriod")->SetValue(14); },
        [](TOscSettingsForm& f) { f.OkButton()->click(); });
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Period, 10);
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Offset, 400);
    b.w.StopPlay();
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Period, 14);
    QCOMPARE(b.w.OscSettings().Osc.Prof[0].Ctr.Period, 14);
  }

  // The envelope belongs to one stream: a playback begun after the live stream shows
  // (and keeps as reference) its own frames only, with the recording's values.
  void aPlaybackStartsItsOwnEnvelope() {
    TBench fresh, used;
    const auto file = fresh.dir.Path() / "tank7.qrec";
    WriteRecording(file);
    QVERIFY(used.StreamFrames(8));
    used.w.StopStream();
    QVERIFY(used.Idle());
    for (TBench* b : {&fresh, &used}) {
      QVERIFY(b->w.Play(Path(file)));
      b->w.SetPlayPaused(true);
      QVERIFY(b->w.KeepReference());
      QCOMPARE(b->w.Reference().Ctr, b->w.Player()->Control());
    }
    QCOMPARE(used.w.Reference().Envelope, fresh.w.Reference().Envelope);
  }

  void playFeedsTheDisplayWithoutTheSensor() {
    TBench b;
    const auto file = b.dir.Path() / "tank7.qrec";
    WriteRecording(file);
    const TOscControlData mine = b.w.OscPanel().GetOscCtrlParam();
    QVERIFY(b.w.Play(Path(file)));
    QVERIFY(b.messages.isEmpty());
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Period, 10);
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Offset, 400);
    QCOMPARE(b.w.FramesShown(), 1); // the first frame at once
    QCOMPARE(b.Time(), QStringLiteral("100,0"));
    QVERIFY(b.w.PauseBtn()->isVisible());
    b.rt.Advance(100ms);
    QCOMPARE(b.w.FramesShown(), 3);
    b.w.SetPlayPaused(true);
    b.rt.Advance(1s);
    QCOMPARE(b.w.FramesShown(), 3);
    b.w.PlayStep();
    QCOMPARE(b.w.FramesShown(), 4);
    QCOMPARE(b.Time(), QStringLiteral("103,0"));
    // x4: the six frames left come within 6 x 50 / 4 ms.
    b.w.SetPlaySpeed(4);
    b.w.SetPlayPaused(false);
    b.rt.Advance(74ms);
    QCOMPARE(b.w.FramesShown(), 9);
    b.rt.Advance(1ms);
    QCOMPARE(b.w.FramesShown(), 10);
    QCOMPARE(b.Time(), QStringLiteral("109,0"));
    QVERIFY(b.w.ServiceLabel()->text().contains("tank7.qrec"));
    // The sensor was never asked.
    QVERIFY(b.dev.Log.empty());
    QCOMPARE(b.w.Sensor().SM_Status(), st_SM_Idle);
    // Start ends the playback and gives the display back its own values.
    QVERIFY(b.StreamFrames(11));
    QVERIFY(!b.w.Playing());
    QCOMPARE(b.w.Sensor().SM_Osc_Control_Data(), mine);
    // Play while streaming: refused, the stream goes on.
    b.messages.clear();
    QVERIFY(!b.w.Play(Path(file)));
    QCOMPARE(b.messages.size(), 1);
    QVERIFY(b.w.Streaming());
  }

  // Another profile chosen while a recording plays: when the playback ends, each
  // profile has its own period, offset and amplification again.
  void profilesKeepTheirValuesAcrossAPlayback() {
    TBench b;
    TOscSettings stn = DefaultOscSettings();
    stn.Osc.Prof[0].Ctr = {.Power = 1, .Period = 4, .Offset = 20};
    stn.Osc.Prof[1].Ctr = {.Power = 1, .Period = 6, .Offset = 60};
    b.w.SetOscSettings(stn);
    b.w.SetUtilGenSettings(b.w.UtilGenSettings());
    const auto file = b.dir.Path() / "tank7.qrec";
    WriteRecording(file);
    QVERIFY(b.w.Play(Path(file)));
    auto* second = b.w.OscPanel().findChild<QToolButton*>("FProfBtn2");
    QVERIFY(second);
    QTest::mouseClick(second, Qt::LeftButton);
    b.rt.Advance(100ms);
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam().Period, 10); // the recording's
    b.w.StopPlay();
    QCOMPARE(b.w.OscPanel().GetOscCtrlParam(), stn.Osc.Prof[1].Ctr);
    for (std::size_t i : {0u, 1u})
      QCOMPARE(b.w.OscPanel().OscSettings().Prof[i].Ctr, stn.Osc.Prof[i].Ctr);
  }

  // The play position is readable at the window's least width in both languages: the
  // label takes a line of its own there, and goes back beside the buttons (no empty line)
  // when there is room or nothing to say.
  void playStatusIsReadableAtTheLeastWidth() {
    TBench b;
    const auto file = b.dir.Path() / "tank7.qrec";
    WriteRecording(file);
    QVERIFY(b.w.Play(Path(file)));
    QLabel* label = b.w.ServiceLabel();
    const auto fullyShown = [&] {
      return label->isVisible() &&
             label->width() >= label->fontMetrics().horizontalAdvance(label->text());
    };
    const auto besideButtons = [&] {
      return label->geometry().center().y() == b.w.RecordBtn()->geometry().center().y();
    };
    for (int lang : {0, 1}) {
      b.w.SetLang(lang);
      b.w.resize(b.w.minimumSize());
      QTRY_VERIFY2(fullyShown(), qPrintable(label->text()));
      QVERIFY(!besideButtons());
      b.w.resize(1600, 700);
      QTRY_VERIFY(besideButtons());
      QVERIFY2(fullyShown(), qPrintable(label->text()));
    }
    b.w.resize(b.w.minimumSize());
    QTRY_VERIFY(!besideButtons());
    const int below = b.w.RecordBtn()->parentWidget()->height();
    QVERIFY(b.StreamFrames(b.w.FramesShown() + 1)); // Start ends the playback
    QTRY_VERIFY(label->text().isEmpty());
    QTRY_VERIFY(b.w.RecordBtn()->parentWidget()->height() < below);
  }

  void damagedRecordingsPlayWhatIsIntact() {
    TBench b;
    const auto cut = b.dir.Path() / "cut.qrec";
    WriteRecording(cut, true);
    QVERIFY(b.w.Play(Path(cut)));
    QCOMPARE(b.messages.size(), 1); // where the damage lies, and that 9 frames play
    QVERIFY(b.messages[0].contains("9"));
    b.rt.Advance(1s);
    QCOMPARE(b.w.FramesShown(), 9);
    // No recording at all: refused, the playback before it ends, nothing shown.
    const auto junk = b.dir.Path() / "junk.qrec";
    std::ofstream(junk) << "not a recording";
    b.messages.clear();
    QVERIFY(!b.w.Play(Path(junk)));
    QCOMPARE(b.messages.size(), 1);
    QVERIFY(!b.w.Playing());
    QVERIFY(!b.w.Play(Path(b.dir.Path() / "none.qrec")));
    // A named pipe is refused at once, not waited on for a writer.
    const auto pipe = b.dir.Path() / "pipe.qrec";
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    b.messages.clear();
    QVERIFY(!b.w.Play(Path(pipe)));
    QCOMPARE(b.messages.size(), 1);
  }

  // A reference taken at 10 us from 200 us lands at its own times whatever the display's
  // period and zoom: its sample 5 stands at 250 us on the chart.
  void referenceDrawnAtItsTimesAtTwoZoomLevels() {
    TBench b;
    const auto file = b.dir.Path() / "ref.qref";
    TOscReference ref;
    ref.Ctr = {.Power = 3, .Period = 10, .Offset = 400};
    ref.Envelope.assign(200, 4000); // 322 on the signal axis, far above the live echo
    QVERIFY(SaveOscReference(file, ref).Ok());
    TOscSettings stn = DefaultOscSettings();
    stn.RefColor = 0x00C000; // green, in no other part of the default picture
    b.w.SetOscSettings(stn);
    b.w.SetUtilGenSettings(b.w.UtilGenSettings());
    TOscControlData live{.Power = 0, .Period = 5, .Offset = 0};
    b.w.OscPanel().SetOscCtrlParam(live);
    QVERIFY(b.w.LoadReference(Path(file)));
    QCOMPARE(b.w.Reference(), ref);
    TPlotWidget& chart = *b.w.OscPanel().Chart();
    const int s = b.w.OscPanel().ReferenceSeries();
    struct TCase {
      const char* Zoom;
      std::size_t Points;
    } cases[] = {{"FZoomBtn1", 82}, {"FZoomBtn2", 32}};
    const QColor refColour = QColorOf(stn.RefColor);
    for (const TCase& c : cases) {
      auto* zoom = b.w.OscPanel().findChild<QToolButton*>(c.Zoom);
      QVERIFY(zoom);
      QTest::mouseClick(zoom, Qt::LeftButton);
      QCOMPARE(chart.Count(s), c.Points);
      QCOMPARE(chart.X(s, 5), 250.0);
      // Drawn where the time axis has 250 us, in the reference colour.
      const QImage image = b.w.ChartImage();
      const TPlotMapping& m = chart.Mapping();
      const QPoint at(qRound(m.XToPixel(250.0)), qRound(m.YToPixel(OscCountsToSignal(4000))));
      QCOMPARE(image.pixelColor(at), refColour);
      QVERIFY(image.pixelColor(at + QPoint(0, 20)) != refColour);
    }
    // A damaged file leaves the reference shown; Clear removes it.
    std::string text = OscReferenceText(ref);
    text[text.size() - 3] = text[text.size() - 3] == '0' ? '1' : '0';
    std::ofstream(b.dir.Path() / "bad.qref", std::ios::binary) << text;
    QVERIFY(!b.w.LoadReference(Path(b.dir.Path() / "bad.qref")));
    QCOMPARE(b.messages.size(), 1);
    QCOMPARE(b.w.Reference(), ref);
    b.w.ClearReference();
    QVERIFY(b.w.Reference().Empty());
    QVERIFY(!chart.SeriesVisible(s));
    // Kept from the display: the envelope with the values it was taken at.
    QVERIFY(!b.w.KeepReference()); // no frame yet
    QVERIFY(b.StreamFrames(4));
    QVERIFY(b.w.KeepReference());
    QCOMPARE(b.w.Reference().Ctr, b.w.OscPanel().GetOscCtrlParam());
    QCOMPARE(b.w.Reference().Envelope.size(), 200u);
  }

  void exportsThePictureAndTheFrame() {
    TBench b;
    QVERIFY(b.StreamFrames(4));
    const QSize shown = b.w.OscPanel().Chart()->size();
    const auto png = b.dir.Path() / "chart.png";
    QVERIFY(b.w.ExportPng(Path(png)));
    QCOMPARE(QImage(Path(png)).size(), shown);
    QVERIFY(b.w.ExportPng(Path(png), QSize(1200, 800)));
    QCOMPARE(QImage(Path(png)).size(), QSize(1200, 800));
    QCOMPARE(b.w.OscPanel().Chart()->size(), shown);
    // A folder that does not exist: a message, no file.
    b.messages.clear(); // the scripted sensor's memory is no configuration image
    QVERIFY(!b.w.ExportPng(Path(b.dir.Path() / "missing" / "c.png")));
    QCOMPARE(b.messages.size(), 1);

    const auto csv = b.dir.Path() / "frame.csv";
    QVERIFY(b.w.ExportCsv(Path(csv)));
    std::ifstream in(csv);
    std::string header, row, more;
    std::getline(in, header);
    std::getline(in, row);
    QCOMPARE(header + "\n", OscCsvHeader());
    QVERIFY(!std::getline(in, more));
    // The columns of qorctl osc --csv: 16 values and 200 samples.
    QCOMPARE(std::count(row.begin(), row.end(), ','), 215);
    std::istringstream cells(row);
    std::string frame, elapsed, phase;
    std::getline(cells, frame, ',');
    std::getline(cells, elapsed, ',');
    std::getline(cells, phase, ',');
    QCOMPARE(std::stoi(frame), b.w.FramesShown() - 1);
  }
};

QTEST_MAIN(TOscServiceTest)
#include "osc_service_test.moc"
