// The oscilloscope window on the manual clock, wired to the scripted sensor on COM99:
// what the window's tests start from.
#pragma once

#include "ROM.h"
#include "fake_sensor.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "osc_settings_form.h"
#include "rom_defaults.h"
#include "sensor_unit.h"

#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <memory>

namespace qor::test {

// The sensor's image: layout 2.10 at its defaults with two gain entries, the second on
// channel 2.
inline std::array<std::uint8_t, ROM_MEM_SIZE> OscSensorImage() {
  T_ROM_Module m;
  LoadDefaults0210(m);
  m.RM_Set_UInt8_Value("Power_Ind_Count", 2);
  m.RM_Set_UInt8_Value("Power_Ind_Value_001", 0x21);
  m.RM_Set_UInt16_Value("DAC1_Low_Level", 300);
  m.RM_Set_UInt8_Value("DAC1_Ch_000_Value_001", 40);
  std::array<std::uint8_t, ROM_MEM_SIZE> img{};
  m.RM_Load_From_ROMMem(img);
  RM_Set_Header(img, ROM_VER_0210);
  return img;
}

struct TOscWindowBench {
  TManualRuntime rt;
  std::shared_ptr<TFakeSerialState> port = std::make_shared<TFakeSerialState>();
  TFakeSensor dev{rt, port};
  TOscMainForm w{rt, std::make_unique<TFakeSerialPort>(port)};
  QStringList messages; // what the window would have shown in its message boxes

  // `show` false: the test sets the window up further and shows it itself.
  explicit TOscWindowBench(int height = 700, bool show = true) {
    w.ShowMessage = [this](const QString& m) { messages << m; };
    TUtilGenSettings g;
    g.COMPort = "COM99";
    g.COMBaudrate = 19200;
    g.MBAddress = dev.Address;
    w.SetUtilGenSettings(g);
    w.resize(1000, height);
    if (show)
      w.show();
  }
  // Start, and the clock runs until the window has shown `frames` frames in all.
  bool StreamFrames(int frames) {
    using namespace std::chrono_literals;
    QTest::mouseClick(w.CtrPanel().StartBtn(), Qt::LeftButton);
    return rt.AdvanceUntil([&] { return w.FramesShown() >= frames; }, 30s, 5ms);
  }
  // The clock runs until the sensor module has ended its operation.
  bool Idle() {
    using namespace std::chrono_literals;
    return rt.AdvanceUntil([&] { return w.Sensor().SM_Status() == st_SM_Idle; }, 60s);
  }
};

// Runs the settings dialog from the control panel's Settings button: edit works on
// the shown dialog, end closes it.
inline void RunSettingsDialog(TOscMainForm& w, const std::function<void(TOscSettingsForm&)>& edit,
                              const std::function<void(TOscSettingsForm&)>& end) {
  bool ran = false;
  QTimer::singleShot(0, &w, [&] {
    TOscSettingsForm& form = w.OscSettingsForm();
    QVERIFY(form.isVisible());
    QVERIFY(!w.CtrPanel().isEnabled());
    form.ChooseColor = [](TColor) -> std::optional<TColor> { return 0x123456; };
    edit(form);
    end(form);
    ran = true;
  });
  w.CtrPanel().OptionsBtn()->click();
  QVERIFY(ran);
  QVERIFY(!w.OscSettingsForm().isVisible());
  QVERIFY(w.CtrPanel().isEnabled());
}

} // namespace qor::test
