#include "sensor_identity.h"

#include "com_names.h"
#include "device_regs.h"
#include "fake_sensor_dialogs.h"
#include "fake_serial_port.h"
#include "manual_runtime.h"
#include "sensor_unit.h"
#include "util_settings.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(SensorIdentity, VersionRulesOfTheWindows) {
  struct TCase {
    std::uint8_t Dpv, Ver, Sub;
    std::int32_t Config, Osc;
  };
  const TCase cases[] = {
      {4, 0, 0, CONFIG_VER_CURRENT, CONFIG_VER_CURRENT}, // protocol 4 decides alone
      {4, 9, 9, CONFIG_VER_CURRENT, CONFIG_VER_CURRENT},
      {3, 2, 0x10, CONFIG_VER_CURRENT, CONFIG_VER_REFUSED},   // the newest layout
      {3, 2, 0x04, CONFIG_VER_READ_ONLY, CONFIG_VER_REFUSED}, // the older one: read only
      {3, 2, 0x05, CONFIG_VER_REFUSED, CONFIG_VER_REFUSED},
      {0, 0, 0, CONFIG_VER_REFUSED, CONFIG_VER_REFUSED},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ConfigVerStatus(c.Dpv, c.Ver, c.Sub), c.Config)
        << int(c.Dpv) << " " << int(c.Ver) << "." << int(c.Sub);
    EXPECT_EQ(OscVerStatus(c.Dpv), c.Osc) << int(c.Dpv);
  }
}

// The identity as the windows, the recordings and qorctl show it: the serial number
// ends at its first zero byte or fills all 20; the firmware shows the version bytes of
// the main identification and the board, and "-" when byte 2 says there is none.
TEST(SensorIdentity, IdentityTexts) {
  const struct {
    const char* Serial; // copied into the 20-byte field, the rest zero
    std::size_t Len;
    std::string Want;
  } serials[] = {
      {"QOR-000042", 10, "QOR-000042"},
      {"", 0, ""},
      {"QOR-\0TAIL", 9, "QOR-"},
      {"ABCDEFGHIJKLMNOPQRST", 20, "ABCDEFGHIJKLMNOPQRST"},
  };
  for (const auto& c : serials) {
    T_RAM_Ext e;
    std::copy_n(c.Serial, c.Len, e.Dev_SN.begin());
    EXPECT_EQ(SerialNumberText(e), c.Want) << c.Want;
  }
  T_RAM_Control ctl;
  ctl.Main_ID = {0x01, 0x01, 0x4D, 0x03, 0xA1};
  ctl.Board_Ver = 0x02;
  ctl.Board_Mod = 0x1F;
  EXPECT_EQ(FirmwareText(ctl), "03.A1 [B-02.1F]");
  EXPECT_EQ(IdBytesText(ctl.Main_ID), "01 01 4D 03 A1");
  ctl.Main_ID[2] = 0;
  EXPECT_EQ(FirmwareText(ctl), "-");
}

// A sensor module on an in-memory port, for what its owners set on it.
struct TModule {
  TManualRuntime Rt;
  test::TFakePcsView View;
  test::TFakePasswordPrompt Prompt;
  std::shared_ptr<test::TFakeSerialState> Port = std::make_shared<test::TFakeSerialState>();
  TSensorModule Sm{Rt, View, Prompt, std::make_unique<test::TFakeSerialPort>(Port)};
};

TEST(SensorIdentity, TheQorSensorsIdentity) {
  TModule m;
  TSensorModule& sm = m.Sm;
  SetQorSensorIdentity(sm);
  EXPECT_EQ(sm.ch_IDC, (std::array<std::uint8_t, 5>{1, 1, 67, 255, 255}));
  EXPECT_EQ(sm.ch_IDM, (std::array<std::uint8_t, 5>{1, 1, 77, 255, 255}));
  EXPECT_EQ(sm.ch_DPV, 4);
}

// What the settings say about the line reaches the module, the pace included: 1 the
// timer, any other value the line.
TEST(SensorIdentity, TheSettingsLineReachesTheModule) {
  TModule m;
  TSensorModule& sm = m.Sm;
  for (const auto& [setting, pace] :
       {std::pair{1, pc_SM_Timer}, std::pair{0, pc_SM_Line}, std::pair{7, pc_SM_Line}}) {
    TUtilGenSettings gen;
    gen.COMEcho = 2;
    gen.COMPace = setting;
    SetSensorLine(sm, gen);
    EXPECT_EQ(sm.SM_Pace(), pace) << setting;
    EXPECT_EQ(sm.MB.MBEcho(), mb_EchoAuto);
  }
}

// The windows open the port the settings name: the network gateway while it is chosen,
// the COM port again once the settings name one.
TEST(SensorIdentity, TheSettingsPortIsTheGatewayWhileTheNetworkIsChosen) {
  TModule m;
  TqeRS232& port = m.Sm.MB.ComPort();
  TUtilGenSettings gen;
  gen.COMPort = std::string(UtilNetPortChoice);
  gen.NetPort = "tcp://192.168.10.20:502";
  gen.COMBaudrate = 9600;
  SetSensorPort(m.Sm, gen);
  port.Open(qeNoErrorManagement, qeNoErrorEvent);
  EXPECT_EQ(m.Port->Device, std::filesystem::path("tcp://192.168.10.20:502"));
  EXPECT_EQ(port.OpenBaudRate(), 9600u);
  port.Close(qeNoErrorManagement, qeNoErrorEvent);

  gen.COMPort = "COM3";
  SetSensorPort(m.Sm, gen);
  EXPECT_EQ(port.Properties().PortNum(), 3);
  port.Open(qeManageErrors, qeNoErrorEvent);
  EXPECT_EQ(m.Port->Device, ResolveComPort(3));
}

} // namespace
} // namespace qor
