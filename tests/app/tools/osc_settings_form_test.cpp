// The oscilloscope settings dialog: a working copy returned by OK only, every control
// writing its own field, values outside the lists shown without a selection and kept.
#include "Edit_Float.h"
#include "Edit_Int.h"
#include "osc_panel_calc.h"
#include "osc_settings_form.h"
#include "qor_application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace qor;

namespace {

TOscSettings Sample() {
  TOscSettings s = DefaultOscSettings();
  s.Osc.ProfCount = 3;
  for (std::size_t i = 0; i < 3; ++i) {
    TOscProfile& p = s.Osc.Prof[i];
    p.Name = "Profile " + std::to_string(i);
    p.LineWidth = 3;
    p.Line2Width = 1;
    p.PointerWidth = 2;
    p.MarkerWidth = 5;
    p.IndFontSize = 24;
    p.GType = 1;
    p.AxisXDistEn = p.PointerEn = p.MarkerEn = p.Line2En = false;
  }
  s.Noise.EditPSize = 6;
  s.Noise.HorWidth = 2;
  return s;
}

// Chooses item index of the named list as the user does.
void Choose(QWidget& form, const char* name, int index) {
  auto* list = form.findChild<QComboBox*>(QString::fromLatin1(name));
  QVERIFY2(list, name);
  list->setCurrentIndex(index);
  emit list->activated(index);
}

} // namespace

class TOscSettingsFormTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    FForm = std::make_unique<TOscSettingsForm>();
    FForm->SetOscSettings(Sample());
  }

  // Edits of profile 2 survive a switch to profile 0; OK returns both, Cancel nothing.
  void okReturnsTheEditedCopyCancelNothing() {
    const TOscSettings before = Sample();
    std::optional<TOscSettings> ok;
    QTimer::singleShot(0, this, [this] {
      Choose(*FForm, "OscProf", 2);
      Choose(*FForm, "OscLineWidth", 4);
      Choose(*FForm, "OscProf", 0);
      QCOMPARE(FForm->findChild<QComboBox*>("OscLineWidth")->currentText(), QString("3"));
      Choose(*FForm, "OscGType", 0);
      FForm->OkButton()->click();
    });
    ok = FForm->Execute(before);
    QVERIFY(ok.has_value());
    QCOMPARE(ok->Osc.Prof[2].LineWidth, std::uint8_t{5});
    QCOMPARE(ok->Osc.Prof[0].GType, std::uint8_t{0});
    TOscSettings expected = before;
    expected.Osc.Prof[2].LineWidth = 5;
    expected.Osc.Prof[0].GType = 0;
    QVERIFY(*ok == expected); // nothing else changed, ProfIndex included

    QTimer::singleShot(0, this, [this] {
      Choose(*FForm, "OscLineWidth", 0);
      FForm->CancelButton()->click();
    });
    QVERIFY(!FForm->Execute(before).has_value());
    QTimer::singleShot(0, this, [this] {
      Choose(*FForm, "OscLineWidth", 0);
      FForm->close(); // the window's close button
    });
    QVERIFY(!FForm->Execute(before).has_value());
  }

  void closingEventsFireOnceEach() {
    int ok = 0, closed = 0;
    FForm->OnCloseOk = [&] { ++ok; };
    FForm->OnCloseForm = [&] { ++closed; };
    FForm->show();
    FForm->OkButton()->click();
    QCOMPARE(ok, 1);
    QCOMPARE(closed, 1);
    FForm->show();
    FForm->CancelButton()->click();
    QCOMPARE(ok, 1);
    QCOMPARE(closed, 2);
  }

  // Stored values select their items; values off a list select nothing and stay until
  // an item is chosen, then the item's value is stored.
  void listsShowStoredValuesAndKeepUnlistedOnes() {
    struct Row {
      const char* list;
      std::function<void(TOscSettings&, int)> set;
      std::function<int(const TOscSettings&)> get;
      int stored, shown, choose, after;
    };
    auto prof = [](std::uint8_t TOscProfile::*f) {
      return std::pair<std::function<void(TOscSettings&, int)>,
                       std::function<int(const TOscSettings&)>>{
          [f](TOscSettings& s, int v) { s.Osc.Prof[0].*f = static_cast<std::uint8_t>(v); },
          [f](const TOscSettings& s) { return int{s.Osc.Prof[0].*f}; }};
    };
    auto noise = [](std::uint8_t TOscNoiseSettings::*f) {
      return std::pair<std::function<void(TOscSettings&, int)>,
                       std::function<int(const TOscSettings&)>>{
          [f](TOscSettings& s, int v) { s.Noise.*f = static_cast<std::uint8_t>(v); },
          [f](const TOscSettings& s) { return int{s.Noise.*f}; }};
    };
    const auto lw = prof(&TOscProfile::LineWidth);
    const auto font = prof(&TOscProfile::IndFontSize);
    const auto type = prof(&TOscProfile::GType);
    const auto mw = prof(&TOscProfile::MarkerWidth);
    const auto edit = noise(&TOscNoiseSettings::EditPSize);
    const auto hor = noise(&TOscNoiseSettings::HorWidth);
    const Row rows[] = {
        {"OscLineWidth", lw.first, lw.second, 3, 2, 4, 5},
        {"OscLineWidth", lw.first, lw.second, 0, -1, -1, 0},
        {"OscMarkerWidth", mw.first, mw.second, 9, -1, -1, 9},
        {"OscMarkerWidth", mw.first, mw.second, 9, -1, 0, 1},
        {"OscIndFontSize", font.first, font.second, 18, -1, -1, 18},
        {"OscIndFontSize", font.first, font.second, 18, -1, 8, 48},
        {"OscIndFontSize", font.first, font.second, 64, 10, -1, 64},
        {"OscGType", type.first, type.second, 7, -1, -1, 7},
        {"NoiseEditPSize", edit.first, edit.second, 6, 2, -1, 6},
        {"NoiseEditPSize", edit.first, edit.second, 3, -1, 4, 8},
        {"NoiseHorWidth", hor.first, hor.second, 255, -1, -1, 255},
    };
    for (const Row& r : rows) {
      const QByteArray what = QByteArray(r.list) + " " + QByteArray::number(r.stored);
      TOscSettings s = Sample();
      r.set(s, r.stored);
      FForm->SetOscSettings(s);
      FForm->show();
      auto* list = FForm->findChild<QComboBox*>(QString::fromLatin1(r.list));
      QVERIFY2(list, what);
      QVERIFY2(list->currentIndex() == r.shown, what);
      if (r.choose >= 0)
        Choose(*FForm, r.list, r.choose);
      FForm->OkButton()->click();
      QVERIFY2(r.get(FForm->OscSettings()) == r.after, what);
    }
  }

  // Each check box writes its own flag of the chosen profile: ticked true, cleared false
  // (stored as 1 and 0).
  void checkBoxesStoreTheirFlags() {
    const std::pair<const char*, bool TOscProfile::*> boxes[] = {
        {"OscAxisXDistEn", &TOscProfile::AxisXDistEn},
        {"OscPointerEn", &TOscProfile::PointerEn},
        {"OscMarkerEn", &TOscProfile::MarkerEn},
        {"OscLine2En", &TOscProfile::Line2En},
    };
    FForm->show();
    Choose(*FForm, "OscProf", 1);
    for (const auto& [name, field] : boxes) {
      auto* box = FForm->findChild<QCheckBox*>(QString::fromLatin1(name));
      QVERIFY2(box, name);
      QVERIFY2(!box->isChecked(), name);
      const TOscSettings before = FForm->OscSettings();
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
      TOscSettings expected = before;
      expected.Osc.Prof[1].*field = true;
      QVERIFY2(FForm->OscSettings() == expected, name);
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Space); // the keyboard's way
      QVERIFY2(FForm->OscSettings() == before, name);
    }
  }

  // A left click opens the colour choice preset with the field's colour; a confirmed
  // colour is stored, a cancelled one and any other button change nothing.
  void swatchesPickTheirColours() {
    const std::pair<const char*, std::function<TColor&(TOscSettings&)>> swatches[] = {
        {"OscLineColor", [](TOscSettings& s) -> TColor& { return s.Osc.Prof[0].LineColor; }},
        {"OscMarkerColor", [](TOscSettings& s) -> TColor& { return s.Osc.Prof[0].MarkerColor; }},
        {"IncBackColor", [](TOscSettings& s) -> TColor& { return s.Inc.BackColor; }},
        {"IncDirectionColor", [](TOscSettings& s) -> TColor& { return s.Inc.DirectionColor; }},
        {"NoiseNewColor", [](TOscSettings& s) -> TColor& { return s.Noise.NewColor; }},
    };
    std::optional<TColor> answer;
    TColor offered = -1;
    FForm->ChooseColor = [&](TColor current) {
      offered = current;
      return answer;
    };
    FForm->show();
    for (const auto& [name, field] : swatches) {
      auto* swatch = FForm->findChild<TColorSwatch*>(QString::fromLatin1(name));
      QVERIFY2(swatch, name);
      FForm->Pages()->setCurrentWidget(swatch->parentWidget());
      TOscSettings expected = FForm->OscSettings();
      answer = std::nullopt;
      QTest::mouseClick(swatch, Qt::LeftButton);
      QCOMPARE(offered, field(expected));
      QTest::mouseClick(swatch, Qt::RightButton);
      QVERIFY2(FForm->OscSettings() == expected, name);
      answer = 0x123456;
      offered = -1;
      QTest::mouseClick(swatch, Qt::RightButton);
      QCOMPARE(offered, TColor{-1});
      swatch->setFocus();
      QTest::keyClick(swatch, Qt::Key_Space);
      field(expected) = 0x123456;
      QVERIFY2(FForm->OscSettings() == expected, name);
      QCOMPARE(swatch->Color(), TColor{0x123456});
    }
  }

  void numericFieldsStoreConfirmedValues() {
    FForm->show();
    auto* max = FForm->findChild<TEditFloat*>("OscYMax");
    QVERIFY(max);
    max->SetValue(720); // clamped to the range
    QCOMPARE(FForm->OscSettings().Osc.Prof[0].YMax, 500.0);
    // The limits keep their order both ways, as on the display panel.
    auto* min = FForm->findChild<TEditFloat*>("OscYMin");
    min->SetValue(-100);
    max->SetValue(-300);
    const TOscProfile& p = FForm->OscSettings().Osc.Prof[0];
    QVERIFY(p.YMax > p.YMin);
    QCOMPARE(max->Value(), p.YMax);
    min->SetValue(400);
    QVERIFY(p.YMin < p.YMax);
    QCOMPARE(min->Value(), p.YMin);
    // The offset in microseconds, as the panel shows it; the profile keeps half ones.
    auto* offset = FForm->findChild<TEditInt*>("OscCtrOffset");
    offset->SetValue(1000);
    QCOMPARE(p.Ctr.Offset, OscOffsetFromEdit(1000));
    QCOMPARE(offset->MaxValue(), OscOffsetEditMax);
    TOscSettings s = FForm->OscSettings();
    s.Osc.Prof[0].Ctr.Offset = 2000;
    FForm->SetOscSettings(s);
    FForm->hide();
    FForm->show();
    QCOMPARE(offset->Value(), OscOffsetToEdit(2000));
  }

  // Without a profile in use the profile's controls are disabled and OK changes nothing;
  // a count beyond the five slots lists five.
  void damagedProfileCountLosesNothing() {
    TOscSettings s = Sample();
    s.Osc.ProfCount = 0;
    FForm->SetOscSettings(s);
    FForm->show();
    QVERIFY(!FForm->findChild<QComboBox*>("OscLineWidth")->isEnabled());
    FForm->OkButton()->click();
    QVERIFY(FForm->OscSettings() == s);
    s.Osc.ProfCount = 99;
    FForm->SetOscSettings(s);
    FForm->show();
    QCOMPARE(FForm->findChild<QComboBox*>("OscProf")->count(), OscProfSlots);
  }

  // Every control has an object name and, unless it carries its own text, a caption that
  // names it; the Russian texts are laid out too.
  void everyControlIsNamedAndLabelled() {
    for (int lang : {0, 1}) {
      FForm->SetLang(lang);
      FForm->show();
      QList<QWidget*> buddies;
      for (QLabel* l : FForm->findChildren<QLabel*>()) {
        QVERIFY2(l->buddy(), qPrintable(l->text()));
        QVERIFY(!l->text().isEmpty());
        buddies.append(l->buddy());
      }
      for (QWidget* w : FForm->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                             dynamic_cast<TColorSwatch*>(w);
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
          continue;
        if (control) {
          QVERIFY2(!w->objectName().isEmpty(), w->metaObject()->className());
          QVERIFY2(buddies.contains(w), qPrintable(w->objectName()));
          QVERIFY2(w->focusPolicy() & Qt::TabFocus, qPrintable(w->objectName()));
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QToolButton*>(w)) {
          QVERIFY(!b->objectName().isEmpty());
          QVERIFY(!b->text().isEmpty());
        }
      }
      FForm->hide();
    }
    // The three pages' titles, the inclinometer's spelt right in Russian.
    const QTabWidget* pages = FForm->Pages();
    QCOMPARE(pages->tabText(1), QString("Инклинометр"));
    FForm->SetLang(0);
    QCOMPARE(pages->tabText(1), QString("Inclinometer"));
  }

private:
  std::unique_ptr<TOscSettingsForm> FForm;
};

int main(int argc, char** argv) {
  TQorApplication app(argc, argv);
  TOscSettingsFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "osc_settings_form_test.moc"
