// The display panel offscreen: profiles switched and saved, the edits' cross-limits,
// the control data it reports, frames pushed in, markers, the DAC curves dragged with
// the mouse, and the names and buddies of its controls.
#include "Edit_Float.h"
#include "Edit_Int.h"
#include "osc_panel.h"
#include "util_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace qor;

namespace {

// Five profiles that differ in their limits and control values.
TOscGenSettings Profiles() {
  TOscGenSettings s = DefaultOscSettings().Osc;
  for (int i = 0; i < 5; ++i) {
    TOscProfile& p = s.Prof[static_cast<std::size_t>(i)];
    p.YMin = i;
    p.YMax = 100 + i;
    p.Ctr = {.Power = 0, .Period = 2 + i, .Offset = 7};
  }
  s.ProfIndex = 0;
  return s;
}

// A DAC record with one channel-1 entry and one channel-2 entry; channel 1 has points
// at 100, 200 and 400 us (step 10) and low level 500.
TOscPowerDAC DACData(bool edit) {
  TOscPowerDAC d;
  d.Data.PowerInd.Count = 2;
  d.Data.PowerInd.Value[0] = 0x00;
  d.Data.PowerInd.Value[1] = 0x20;
  for (TOscDACChannel& ch : d.Data.OscDAC) {
    ch.Old.PointsCount = 3;
    ch.Old.Data_X[0] = {{10, 20, 40}, 10};
    ch.Old.LowLevel = 500;
    DACApplyLevelRule(ch.Old);
    ch.Cur = ch.Old;
  }
  d.Param.GrEditEn = edit;
  d.Param.CurHorGrEn = true;
  d.Param.OldGrEn[0] = d.Param.OldGrEn[1] = true;
  d.Param.CurGrEn[0] = d.Param.CurGrEn[1] = true;
  return d;
}

void Mouse(TPlotWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
           Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A press at `from`, a move to `to` and the release there.
void Drag(TPlotWidget* w, QPointF from, QPointF to, Qt::MouseButton button) {
  Mouse(w, QEvent::MouseButtonPress, from, button, button);
  Mouse(w, QEvent::MouseMove, to, Qt::NoButton, button);
  Mouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

void Click(TPlotWidget* w, QPointF at, Qt::MouseButton button) {
  Mouse(w, QEvent::MouseButtonPress, at, button, button);
  Mouse(w, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

} // namespace

class TOscPanelTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void profileSwitchAndSave();
  void settingsBringTheProfilesLook();
  void limitEditsRefuseACrossing();
  void offsetPeriodAndPowerReportControlData();
  void powerListAndStoredControlData();
  void zoomSpansTheTimeAxis();
  void framePushedInMovesPointerAndIndicators();
  void paintedBoxesStayClear();
  void extraCurvesOnlyInDebugMode();
  void markersByMouse();
  void dacCurvesPerChannel();
  void dacPointDrag();
  void dacLowLevelDrag();
  void powerSynchronisation();
  void namesBuddiesAndFocus();

private:
  template <class T> T* Find(const char* name) {
    return P->findChild<T*>(QString::fromLatin1(name));
  }
  QPointF Pixel(double x, double y) const {
    const TPlotMapping& m = P->Chart()->Mapping();
    return {m.XToPixel(x), m.YToPixel(y)};
  }

  TOscPanel* P = nullptr;
  int ControlEvents = 0;
  int DACEvents = 0;
  int SaveEvents = 0;
  int LastProfIndex = -1;
};

void TOscPanelTest::init() {
  P = new TOscPanel;
  P->SetMinimum(-10);
  P->SetMaximum(1000);
  P->resize(1200, 800);
  P->SetOscSettings(Profiles());
  P->SetLang(0);
  P->OnChangeControlData = [this](QObject*) { ++ControlEvents; };
  P->OnChangeOscDACData = [this](QObject*) { ++DACEvents; };
  P->OnOscProfSaveEvent = [this](QObject*) { ++SaveEvents; };
  P->OnOscProfChange = [this](QObject*, int i) { LastProfIndex = i; };
  P->show();
  P->grab();
  ControlEvents = DACEvents = SaveEvents = 0;
}

void TOscPanelTest::cleanup() {
  delete P;
  P = nullptr;
}

void TOscPanelTest::profileSwitchAndSave() {
  Find<QToolButton>("FProfBtn3")->click();
  QCOMPARE(LastProfIndex, 2);
  QCOMPARE(P->OscSettings().ProfIndex, 2);
  QCOMPARE(P->OscProf().YMax, 102.0);
  QCOMPARE(P->Chart()->YMin(), 2.0);
  QVERIFY(Find<QToolButton>("FProfBtn3")->isChecked());
  QCOMPARE(ControlEvents, 1);

  // An edit changes the working copy only, until saved.
  Find<TEditFloat>("FMaxEdit")->SetValue(300);
  QCOMPARE(P->OscProf().YMax, 300.0);
  QCOMPARE(P->OscSettings().Prof[2].YMax, 102.0);
  Find<QToolButton>("FProfSaveBtn")->click();
  QCOMPARE(SaveEvents, 1);
  QCOMPARE(P->OscSettings().Prof[2].YMax, 300.0);
  QCOMPARE(P->OscSettings().Prof[2], P->OscProf());

  Find<QToolButton>("FProfBtn1")->click();
  QCOMPARE(P->OscProf().YMax, 100.0);
  QCOMPARE(Find<TEditFloat>("FMaxEdit")->Value(), 100.0);
}

// New settings whose chosen profile draws an area show an area at once, and back.
void TOscPanelTest::settingsBringTheProfilesLook() {
  TOscGenSettings stn = Profiles();
  stn.Prof[0].GType = 0;
  stn.Prof[1].GType = 1;
  for (int pass = 0; pass < 2; ++pass)
    for (int index : {1, 0}) {
      stn.ProfIndex = index;
      P->SetOscSettings(stn);
      QCOMPARE(P->EnvelopeAsArea(), index == 1);
    }
}

// A limit at or beyond the other one is refused: the field shows the value held again
// and the chart keeps its range (no "500" in both fields over a range 499,9 to 500).
void TOscPanelTest::limitEditsRefuseACrossing() {
  struct Case {
    const char* Edit;
    double Value;
    double YMin, YMax;
  };
  // Profile 1 holds 0 to 100.
  const Case cases[] = {
      {"FMaxEdit", 50, 0, 50},   {"FMaxEdit", 0, 0, 100},   {"FMaxEdit", -5, 0, 100},
      {"FMinEdit", 20, 20, 100}, {"FMinEdit", 100, 0, 100}, {"FMinEdit", 500, 0, 100},
  };
  for (const Case& c : cases) {
    Find<QToolButton>("FProfBtn1")->click(); // profile 1 as stored
    Find<TEditFloat>(c.Edit)->SetValue(c.Value);
    QCOMPARE(P->OscProf().YMin, c.YMin);
    QCOMPARE(P->OscProf().YMax, c.YMax);
    QCOMPARE(P->Chart()->YMin(), c.YMin);
    QCOMPARE(P->Chart()->YMax(), c.YMax);
    QCOMPARE(Find<TEditFloat>("FMinEdit")->Value(), c.YMin);
    QCOMPARE(Find<TEditFloat>("FMaxEdit")->Value(), c.YMax);
  }
  // The plus button of the maximum steps by one.
  Find<QToolButton>("FProfBtn1")->click();
  ControlEvents = 0;
  Find<QToolButton>("FMaxPlusBtn")->click();
  QCOMPARE(P->OscProf().YMax, 101.0);
  QCOMPARE(ControlEvents, 0); // limits are view, not stream control
}

void TOscPanelTest::offsetPeriodAndPowerReportControlData() {
  auto* offset = Find<TEditInt>("FOffsetEdit");
  QCOMPARE(offset->Value(), 3); // Ctr.Offset 7 half-microseconds
  offset->SetValue(3);
  QCOMPARE(P->GetOscCtrlParam().Offset, 6);
  QCOMPARE(ControlEvents, 1);
  Find<QScrollBar>("FOffsetSlb")->setValue(120);
  QCOMPARE(offset->Value(), 120);
  QCOMPARE(P->GetOscCtrlParam().Offset, 240);
  QCOMPARE(ControlEvents, 2);
  Find<QToolButton>("FOffsetPlusBtn")->click();
  QCOMPARE(P->GetOscCtrlParam().Offset, 242);
  QCOMPARE(Find<QScrollBar>("FOffsetSlb")->value(), 121);
  QCOMPARE(ControlEvents, 3);

  Find<QToolButton>("FPeriodPlusBtn")->click();
  QCOMPARE(P->GetOscCtrlParam().Period, 3);
  Find<TEditInt>("FPeriodEdit")->SetValue(50); // clamped to 20
  QCOMPARE(P->GetOscCtrlParam().Period, 20);
  QCOMPARE(ControlEvents, 5);

  P->UpdatePowerList(3);
  ControlEvents = 0;
  Find<QToolButton>("FPowerPlusBtn")->click();
  Find<QToolButton>("FPowerPlusBtn")->click();
  QCOMPARE(P->GetOscCtrlParam().Power, 2);
  Find<QToolButton>("FPowerMinusBtn")->click();
  QCOMPARE(P->GetOscCtrlParam().Power, 1);
  QCOMPARE(ControlEvents, 3);
  // The buttons stop at both ends of the list.
  for (int i = 0; i < 5; ++i)
    Find<QToolButton>("FPowerPlusBtn")->click();
  QCOMPARE(P->GetOscCtrlParam().Power, 3);
  // The step buttons repeat while held: first after 500 ms, then every 50 ms.
  QVERIFY(Find<QToolButton>("FPowerPlusBtn")->autoRepeat());
  QCOMPARE(Find<QToolButton>("FPowerPlusBtn")->autoRepeatDelay(), 500);
  QCOMPARE(Find<QToolButton>("FPowerPlusBtn")->autoRepeatInterval(), 50);
}

void TOscPanelTest::powerListAndStoredControlData() {
  TOscGenSettings s = Profiles();
  s.Prof[0].Ctr.Power = 5;
  P->UpdatePowerList(9);
  P->SetOscSettings(s);
  QCOMPARE(P->GetOscCtrlParam().Power, 5);
  ControlEvents = 0;
  P->UpdatePowerList(3);
  QCOMPARE(P->GetOscCtrlParam().Power, 0);
  QCOMPARE(ControlEvents, 1); // the stream follows the fall-back to "Auto"
  auto* power = Find<QComboBox>("FPowerCmb");
  QCOMPARE(power->count(), 4);
  QCOMPARE(power->currentIndex(), 0);
  QCOMPARE(power->currentText(), QStringLiteral("Auto"));

  // Control data set from outside (a test, a calculation, a playback) go into the
  // working copy only: its unsaved limits stay, the stored profile is untouched.
  Find<TEditFloat>("FMaxEdit")->SetValue(300);
  P->SetOscCtrlParam({.Power = 2, .Period = 9, .Offset = 40});
  QCOMPARE(P->OscProf().YMax, 300.0);
  QCOMPARE(P->GetOscCtrlParam(), (TOscControlData{.Power = 2, .Period = 9, .Offset = 40}));
  QCOMPARE(Find<TEditInt>("FOffsetEdit")->Value(), 20);
  QCOMPARE(power->currentIndex(), 2);
  QCOMPARE(P->OscSettings(), s);
  // A new amplification list keeps the working values too.
  P->UpdatePowerList(2);
  QCOMPARE(P->GetOscCtrlParam(), (TOscControlData{.Power = 2, .Period = 9, .Offset = 40}));
  QCOMPARE(P->OscProf().YMax, 300.0);
}

void TOscPanelTest::zoomSpansTheTimeAxis() {
  P->SetOscCtrlParam({.Power = 0, .Period = 10, .Offset = 0});
  QCOMPARE(P->Chart()->XMax(), 2000.0);
  Find<QToolButton>("FZoomBtn4")->click();
  QCOMPARE(P->AxisXScale(), 4);
  QCOMPARE(P->Chart()->XMin(), 0.0);
  QCOMPARE(P->Chart()->XMax(), 500.0);
  Find<QToolButton>("FZoomBtn2")->click();
  QCOMPARE(P->Chart()->XMax(), 1000.0);
  // Loading a profile returns to x1.
  Find<QToolButton>("FProfBtn1")->click();
  QCOMPARE(P->AxisXScale(), 1);
  QVERIFY(Find<QToolButton>("FZoomBtn1")->isChecked());
}

void TOscPanelTest::framePushedInMovesPointerAndIndicators() {
  auto frame = std::make_unique<TOscMeasData>();
  frame->Table.Float[0] = 100.0f; // echo time 50 us
  frame->Table.Float[5] = 0.34f;  // 0.17 mm/us
  frame->Table.UInt16[7] = 600;
  frame->ADC.Size = 200;
  for (int i = 0; i < 200; ++i)
    frame->ADC.Data[i] = 600;
  OscMeasDataConvert(*frame);
  P->UpdateOscData(*frame);
  // The seventh series: top point, reference, line, area, raw line, offset, pointer.
  const int pointer = 7;
  QCOMPARE(P->Chart()->Count(pointer), std::size_t{2});
  QCOMPARE(P->Chart()->X(pointer, 0), 50.0);
  QCOMPARE(P->Chart()->Y(pointer, 0), P->Chart()->YMax());
  QCOMPARE(P->Chart()->Y(pointer, 1), P->Chart()->YMin());
  QCOMPARE(P->ConvData().Distance60s, 8.5f);

  // The indicator in the top right corner follows the next frame's value.
  P->UpdateIndic({.Time = true});
  const QRect corner(P->Chart()->width() - 200, 0, 200, 120);
  const QImage before = P->Chart()->grab(corner).toImage();
  frame->Table.Float[0] = 140.0f;
  OscMeasDataConvert(*frame);
  P->UpdateOscData(*frame);
  QCOMPARE(P->ConvData().Time, 70.0f);
  QVERIFY(P->Chart()->grab(corner).toImage() != before);
  P->UpdateIndic({});
  QVERIFY(P->Chart()->grab(corner).toImage() != before);

  // A garbled frame (more samples than a frame holds) is cut, not read beyond.
  frame->ADC.Size = 5000;
  P->UpdateOscData(*frame);
  P->UpdateOscOffsetData(*frame);
  P->grab();
}

// The readout stays within the plot at its edges and is not drawn in edit mode; the
// off-range arrow does not cover an indicator's value; the test indicator stands inside
// the plot, below the vertical axis's title.
void TOscPanelTest::paintedBoxesStayClear() {
  P->resize(560, 500);
  P->grab();
  const TPlotMapping& m = P->Chart()->Mapping();
  const QRectF plot(QPointF(m.Left, m.Top), QPointF(m.Right, m.Bottom));
  for (const QPointF at : {QPointF(m.Right - 3, m.Top + 3), QPointF(m.Left + 3, m.Top + 3),
                           QPointF((m.Left + m.Right) / 2, (m.Top + m.Bottom) / 2)}) {
    P->SetCursorPixel(at, true);
    P->Chart()->grab();
    QVERIFY(!P->ReadoutRect().isEmpty());
    QVERIFY2(plot.contains(P->ReadoutRect()), qPrintable(QString::number(at.x())));
  }
  TOscPowerDAC d = P->OscDACData();
  d.Param.GrEditEn = true;
  P->SetOscDACData(d);
  P->Chart()->grab();
  QVERIFY(P->ReadoutRect().isEmpty());
  d.Param.GrEditEn = false;
  P->SetOscDACData(d);

  auto frame = std::make_unique<TOscMeasData>();
  frame->Table.Float[0] = 1e6f; // an echo far beyond the axis
  frame->Table.Float[3] = 97.5f;
  frame->ADC.Size = 200;
  OscMeasDataConvert(*frame);
  P->UpdateOscData(*frame);
  P->UpdateIndic({true, true, true, true, true, true});
  P->TestIndOn(4);
  P->Chart()->grab();
  QVERIFY(!P->ArrowRect().isEmpty());
  QVERIFY(!P->IndicatorRect().isEmpty());
  QVERIFY(!P->ArrowRect().intersects(P->IndicatorRect()));
  QVERIFY(plot.contains(P->TestIndicatorRect()));
}

void TOscPanelTest::extraCurvesOnlyInDebugMode() {
  auto g = std::make_unique<TGraphOsc>();
  g->Size = 3;
  g->Sample = 2;
  g->Data[1] = {1, 1000};
  const int ext0 = 10; // after the pointer and both handle series
  P->UpdateExtData(0, *g);
  QCOMPARE(P->Chart()->Count(ext0), std::size_t{0});
  P->SetDebugEnable(true);
  P->UpdateExtData(5, *g);
  QCOMPARE(P->Chart()->Count(ext0), std::size_t{0});
  P->UpdateExtData(0, *g);
  QCOMPARE(P->Chart()->Count(ext0), std::size_t{3});
  QCOMPARE(P->Chart()->X(ext0, 1), 2.0);
}

void TOscPanelTest::markersByMouse() {
  TOscGenSettings s = Profiles();
  s.Prof[0].MarkerEn = true;
  P->SetOscSettings(s);
  TPlotWidget* c = P->Chart();
  for (int i = 0; i < 6; ++i)
    Click(c, Pixel(50 + 10 * i, 50), Qt::LeftButton);
  QCOMPARE(P->MarkerCount(), 5);
  Click(c, QPointF(2, 2), Qt::RightButton); // outside the plot: clears all the same
  QCOMPARE(P->MarkerCount(), 0);
  Click(c, QPointF(2, 2), Qt::LeftButton); // outside the plot: ignored
  QCOMPARE(P->MarkerCount(), 0);
  Find<QCheckBox>("FMarkerChb")->click();
  QVERIFY(!P->OscProf().MarkerEn);
  Click(c, Pixel(50, 50), Qt::LeftButton);
  QCOMPARE(P->MarkerCount(), 0);
}

void TOscPanelTest::dacCurvesPerChannel() {
  TOscPowerDAC d = DACData(false);
  d.Data.PowerInd.Count = 3;
  d.Data.PowerInd.Value[1] = 0x21;
  d.Data.PowerInd.Value[2] = 0x01;
  d.Data.OscDAC[0].Old.Data_X[1] = {{5, 15, 25}, 20};
  P->SetOscDACData(d);
  QVERIFY(P->DACCurveSeries(1, true, 1) != 0);
  QVERIFY(P->DACCurveSeries(1, true, 2) == 0);
  QVERIFY(P->DACCurveSeries(2, false, 0) != 0);
  // Entry 2 is the second channel-1 curve: characteristic 1 with step 20.
  const int s = P->DACCurveSeries(1, true, 1);
  QCOMPARE(P->Chart()->X(s, 2), 500.0);
  QCOMPARE(P->Chart()->Y(s, 0), 2047 * OscAmplScale);
  d.Data.PowerInd.Count = 2;
  P->SetOscDACData(d);
  QVERIFY(P->DACCurveSeries(1, true, 1) == 0);
  QVERIFY(P->DACCurveSeries(1, false, 0) != 0);

  // Garbled data: more entries than the record holds, characteristic 31 of 10, nine
  // points of seven. Drawn as far as it makes sense, edited not at all.
  d.Data.PowerInd.Count = 200;
  d.Data.PowerInd.Value[0] = 0x1F;
  d.Data.OscDAC[0].Cur.PointsCount = 9;
  d.Param.GrEditEn = true;
  d.Param.CurHorGrEn = true;
  P->SetOscDACData(d);
  P->grab();
  QCOMPARE(P->Chart()->Count(P->DACCurveSeries(1, false, 0)), std::size_t{0});
  Drag(P->Chart(), Pixel(50, 100), Pixel(300, 20), Qt::LeftButton);
  Drag(P->Chart(), Pixel(50, 100), Pixel(300, 20), Qt::RightButton);
  QCOMPARE(DACEvents, 0);
  P->grab();
}

void TOscPanelTest::dacPointDrag() {
  P->SetOscCtrlParam({.Power = 0, .Period = 5, .Offset = 0}); // 0 to 1000 us
  P->SetOscDACData(DACData(true));
  P->grab();
  TPlotWidget* c = P->Chart();
  const int cur = P->DACCurveSeries(1, false, 0);
  const double y1 = c->Y(cur, 1);
  // The middle point dragged beyond its right neighbour stops there.
  Drag(c, Pixel(200, y1), Pixel(700, y1), Qt::LeftButton);
  QCOMPARE(DACEvents, 1);
  QCOMPARE(P->OscDACData().Data.OscDAC[0].Cur.Data_X[0].Points_X[1], 40);
  QCOMPARE(P->OscDACData().Data.OscDAC[0].Old.Data_X[0].Points_X[1], 20);
  QCOMPARE(P->EditModeInd(), -1);

  // All together with the right button: point 1 (now at 400) moves the set.
  P->SetOscDACData(DACData(true));
  P->grab();
  Drag(c, Pixel(200, y1), Pixel(260, y1), Qt::RightButton);
  QCOMPARE(DACEvents, 2);
  const auto& x = P->OscDACData().Data.OscDAC[0].Cur.Data_X[0].Points_X;
  QVERIFY(std::abs(x[0] - 16) <= 1);
  QVERIFY(std::abs(x[1] - 26) <= 1);
  QVERIFY(std::abs(x[2] - 46) <= 1);
  QCOMPARE(x[1] - x[0], 10);

  // A press beside every point starts nothing and fires nothing.
  Drag(c, Pixel(900, 10), Pixel(950, 10), Qt::LeftButton);
  QCOMPARE(DACEvents, 2);
}

void TOscPanelTest::dacLowLevelDrag() {
  P->SetOscCtrlParam({.Power = 0, .Period = 5, .Offset = 0});
  TOscPowerDAC d = DACData(true);
  d.Data.OscDAC[0].Cur.LowLevel = 100;
  DACApplyLevelRule(d.Data.OscDAC[0].Cur);
  P->SetOscDACData(d);
  P->grab();
  TPlotWidget* c = P->Chart();
  const int h = P->DACHandleSeries(1);
  QVERIFY(c->SeriesVisible(h));
  QVERIFY(!c->SeriesVisible(P->DACHandleSeries(2)));
  QCOMPARE(c->Y(h, 0), 100 * OscAmplScale);
  const QPointF from = Pixel(c->X(h, 0), c->Y(h, 0));
  // Moving to the exact pixel of a level is as close as the mouse gets; the stored low
  // level is that pixel's value rounded to counts.
  const QPointF to(from.x(), Pixel(0, 40.283203125).y());
  Drag(c, from, to, Qt::LeftButton);
  QCOMPARE(DACEvents, 1);
  const TDACPData& cur = P->OscDACData().Data.OscDAC[0].Cur;
  const double expect = c->Mapping().PixelToY(to.y()) / OscAmplScale;
  QVERIFY(std::abs(cur.LowLevel - expect) <= 1);
  QVERIFY(std::abs(cur.LowLevel - 500) <= 5);
  QCOMPARE(cur.Points_Y[0], 2047);
  TDACPData ruled = cur;
  DACApplyLevelRule(ruled);
  QCOMPARE(cur, ruled);
  QCOMPARE(P->EditModeHorInd(), -1);
  // The handles follow the stored level.
  QCOMPARE(c->Y(h, 0), cur.LowLevel * OscAmplScale);
}

void TOscPanelTest::powerSynchronisation() {
  TOscPowerDAC d = DACData(true);
  d.Param.PowerCurSyncEn = true;
  d.Param.PowerIndCur = 1;
  P->SetOscDACData(d);
  P->UpdatePowerList(4);
  DACEvents = 0;
  Find<QComboBox>("FPowerCmb")->setCurrentIndex(0);
  QCOMPARE(int(P->OscDACData().Param.PowerIndCur), 1); // no change of the index: no signal
  Find<QComboBox>("FPowerCmb")->setCurrentIndex(2);
  QCOMPARE(int(P->OscDACData().Param.PowerIndCur), 1);
  QVERIFY(DACEvents > 0);
  Find<QComboBox>("FPowerCmb")->setCurrentIndex(0); // automatic: entry 0
  QCOMPARE(int(P->OscDACData().Param.PowerIndCur), 0);
  Find<QComboBox>("FPowerCmb")->setCurrentIndex(4); // beyond the two entries: unchanged
  QCOMPARE(int(P->OscDACData().Param.PowerIndCur), 0);
  QVERIFY(Find<QWidget>("FPowerShp")->styleSheet().contains(QStringLiteral("#ff0000")));
}

void TOscPanelTest::namesBuddiesAndFocus() {
  const std::pair<const char*, const char*> buddies[] = {
      {"FMaxLbl", "FMaxEdit"},       {"FMinLbl", "FMinEdit"},
      {"FOffsetLbl", "FOffsetEdit"}, {"FPeriodLbl", "FPeriodEdit"},
      {"FPowerLbl", "FPowerCmb"},    {"FAxisXOffsetLbl", "FAxisXOffsetEdit"},
      {"FProfLbl", "FProfBtn1"},
  };
  for (const auto& [label, control] : buddies) {
    auto* l = Find<QLabel>(label);
    QVERIFY2(l, label);
    QVERIFY2(l->buddy() && l->buddy()->objectName() == QLatin1String(control), label);
    QVERIFY2(!l->text().isEmpty(), label);
    QVERIFY2(l->buddy()->focusPolicy() & Qt::TabFocus, control);
  }
  for (const char* name :
       {"FMaxMinusBtn",   "FMaxPlusBtn",     "FMinMinusBtn",   "FMinPlusBtn",    "FOffsetMinusBtn",
        "FOffsetPlusBtn", "FPeriodMinusBtn", "FPeriodPlusBtn", "FPowerMinusBtn", "FPowerPlusBtn",
        "FProfSaveBtn",   "FProfBtn5",       "FZoomBtn1",      "FZoomBtn2",      "FZoomBtn4",
        "FAccelBtn",      "FAxisXDistChb",   "FPointerChb",    "FMarkerChb",     "FOffsetSlb"}) {
    auto* w = Find<QWidget>(name);
    QVERIFY2(w, name);
    QVERIFY2(w->focusPolicy() & Qt::TabFocus, name);
    QVERIFY2(!w->accessibleName().isEmpty() || !w->property("text").toString().isEmpty(), name);
  }
  // Keyboard: space on a focused step button steps.
  auto* plus = Find<QToolButton>("FPeriodPlusBtn");
  plus->setFocus();
  QTest::keyClick(plus, Qt::Key_Space);
  QCOMPARE(P->GetOscCtrlParam().Period, 3);
  int accel = 0;
  P->OnAccelBtnEvent = [&accel](QObject*) { ++accel; };
  auto* a = Find<QToolButton>("FAccelBtn");
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Space);
  QCOMPARE(accel, 1);
  P->SetLang(1);
  QCOMPARE(Find<QLabel>("FMaxLbl")->text(), QStringLiteral("Максимум"));
  QCOMPARE(Find<QComboBox>("FPowerCmb")->itemText(0), QStringLiteral("Авт."));
}

QTEST_MAIN(TOscPanelTest)
#include "osc_panel_test.moc"
