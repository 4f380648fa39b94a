// Renders every window and dialog of the utility to PNG, in English and Russian, so
// that anyone can look at what users see without a display:
//   qor-render-windows OUTPUT_FOLDER
// The settings come from a fresh temporary folder, never from the user's own.
#include "conf_main.h"
#include "main_start_form.h"
#include "manual_runtime.h"
#include "osc_main.h"
#include "osc_settings_form.h"
#include "qor_application.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "tool_accel_form.h"
#include "util_settings_form.h"

#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

int Save(QWidget& w, const QDir& out, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QString path = out.filePath(name + QStringLiteral(".png"));
  if (!w.grab().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%s\n", qPrintable(path));
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("QOR_CONFIG_DIR", config.path().toLocal8Bit());
  qor::TQorApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qor-render-windows OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  qor::TQorApplication::SetErrorReporter(
      [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });

  int failures = 0;
  for (int lang : {0, 1}) {
    const QString suffix = lang == 0 ? QStringLiteral("-en") : QStringLiteral("-ru");
    qor::TStartForm launcher(qor::TStartMode{});
    launcher.SetLang(lang);
    failures += Save(launcher, out, QStringLiteral("launcher") + suffix);

    qor::TUtilSettingsForm& settings = *launcher.SettingsForm();
    settings.FStn = launcher.SettingsStore().FUtilStn;
    settings.FStn.Gen.Lang = lang;
    settings.SetLang(lang);
    failures += Save(settings, out, QStringLiteral("settings") + suffix);
    settings.hide();

    qor::TOscMainForm& osc = *launcher.OscForm();
    osc.SetLang(lang);
    failures += Save(osc, out, QStringLiteral("oscilloscope") + suffix);
    osc.hide();

    // The oscilloscope settings dialog with the settings of a first start, each page.
    qor::TOscSettingsForm oscSettings(&osc);
    oscSettings.SetLang(lang);
    oscSettings.SetOscSettings(launcher.SettingsStore().FOscStn);
    const char* const oscPages[] = {"osc-settings", "osc-settings-inc", "osc-settings-noise"};
    for (int page = 0; page < 3; ++page) {
      oscSettings.show();
      oscSettings.Pages()->setCurrentIndex(page);
      failures += Save(oscSettings, out, QString::fromLatin1(oscPages[page]) + suffix);
    }
    oscSettings.hide();

    // The accelerometer tool as the oscilloscope window shows it: level, then tilted by
    // 12 degrees about X and 5 about Y with the cable turned by 30 degrees, then in the
    // second step of a factory calibration.
    qor::TAccelForm accel(&osc);
    accel.SetLang(lang);
    accel.SetAdminEnable(true);
    accel.SetMinSize(200);
    const qor::TOscIncSettings& inc = launcher.SettingsStore().FOscStn.Inc;
    accel.SetSize(inc.Size);
    accel.SetIncBackColor(inc.BackColor);
    accel.SetIncAxesColor(inc.AxesColor);
    accel.SetIncCursorColor(inc.CursorColor);
    accel.SetIncReverseCursorColor(inc.ReverseCursorColor);
    accel.SetIncDirectionColor(inc.DirectionColor);
    const auto reading = [](double deg) {
      return static_cast<std::int32_t>(std::lround(4096 * std::sin(deg * M_PI / 180)));
    };
    accel.show();
    accel.SetData(0, 0, -4096);
    failures += Save(accel, out, QStringLiteral("accel-level") + suffix);
    accel.SetCalibData({}, {0, 0, 0, 30 * M_PI / 180});
    const std::int32_t gx = reading(12), gy = reading(5);
    const auto gz =
        static_cast<std::int32_t>(std::lround(std::sqrt(4096.0 * 4096 - gx * gx - gy * gy)));
    accel.SetData(gx, gy, -gz);
    failures += Save(accel, out, QStringLiteral("accel-tilted") + suffix);
    accel.FactoryButton()->click();
    accel.NextButton()->click();
    failures += Save(accel, out, QStringLiteral("accel-calibration") + suffix);
    accel.hide();

    qor::TConfMainForm conf;
    conf.SetLang(lang);
    failures += Save(conf, out, QStringLiteral("configuration") + suffix);

    // The sensor module's dialogs as a read shows them halfway through, with the
    // module's own texts; no operation runs, so no port is opened.
    qor::TManualRuntime rt;
    qor::TPcsForm pcs(&launcher);
    qor::TPasswordPrompt prompt(&launcher);
    qor::TSensorModule sm(rt, pcs, prompt);
    sm.SetLang(static_cast<std::uint32_t>(lang));
    pcs.SetCaption(sm.GetStr("STR_PCSF_CONF_READ_NAME"));
    pcs.SetLine(1, sm.GetStr("STR_PCSF_CONNECT") + sm.GetStr("STR_PCSF_RESULT_OK"));
    pcs.SetLine(2, sm.GetStr("STR_PCSF_TRANSMISION"));
    pcs.SetLine(3, "");
    pcs.SetBtnMode(sm.GetStr("STR_PCSF_BTN_CANCEL"), qor::bm_Cancel, false);
    pcs.show();
    pcs.DrawImage(qor::im_Work);
    failures += Save(pcs, out, QStringLiteral("progress") + suffix);
    pcs.SetLine(1, sm.GetStr("STR_PCSF_CONNECT") + sm.GetStr("STR_PCSF_RESULT_ERROR"));
    pcs.SetLine(2, sm.GetStr("STR_PRC_AUTH_ERROR"));
    pcs.SetLine(3, sm.GetStr("STR_PCSF_FAILED"));
    pcs.SetBtnMode(sm.GetStr("STR_PCSF_BTN_OK"), qor::bm_OK, true);
    pcs.DrawImage(qor::im_Error);
    failures += Save(pcs, out, QStringLiteral("progress-error") + suffix);
    pcs.hide();

    qor::TPasswordForm password(&launcher);
    password.SensorModule = &sm;
    failures += Save(password, out, QStringLiteral("password") + suffix);
    password.hide();
    launcher.hide();
  }
  return failures == 0 ? 0 : 1;
}
