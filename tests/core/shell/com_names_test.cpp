// COM names: the number in a name, resolution to a device, the list of present ports
// with remembered numbers for USB adapters, and where the per-user folder is.
#include "com_names.h"
#include "config_dir.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qor {
namespace {

namespace fs = std::filesystem;

TEST(ComNames, NumberIsTheDecimalAfterTheFirstThreeCharacters) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"COM1", 1},  {"COM12", 12}, {"COM999", 999},      {"COM007", 7}, {"com5", 5},
      {"COM", 0},   {"", 0},       {"COM0", 0},          {"COMX", 0},   {"COM1a", 0},
      {"COM-1", 0}, {"COM 1", 0},  {"COM1234567890", 0},
  };
  for (const auto& [name, n] : cases)
    EXPECT_EQ(ComPortNumber(name), n) << name;
}

TEST(ComNames, APortAsTheUserTypesIt) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"COM5", 5},     {"com5", 5},    {"Com12", 12},     {"5", 5},     {"999", 999},
      {"COM999", 999}, {"COM1000", 0}, {"1000", 0},       {"0", 0},     {"COM0", 0},
      {"05", 0},       {"COM05", 0},   {"-3", 0},         {"+3", 0},    {"COM", 0},
      {"", 0},         {"LPT1", 0},    {"/dev/ttyS0", 0}, {"COM 5", 0}, {"5x", 0},
  };
  for (const auto& [text, n] : cases)
    EXPECT_EQ(ParseComPortText(text), n) << text;
}

class ComPorts : public ::testing::Test {
protected:
  test::TTempDir Tmp;
  TComPortRoots Roots{Tmp.Path() / "dev", Tmp.Path() / "dev/serial/by-id", Tmp.Path() / "sys",
                      Tmp.Path() / "cfg/ports"};

  void SetUp() override {
    fs::create_directories(Roots.ById);
    fs::create_directories(Roots.SysTty);
  }
  fs::path Device(const std::string& name) {
    test::WriteText(Roots.Dev / name, "");
    return Roots.Dev / name;
  }
  // A ttySk device file; sysfs as the kernel shows it: type 0 means no UART there.
  void TtyS(int k, bool sysDevice, const char* uartType) {
    const std::string name = "ttyS" + std::to_string(k);
    Device(name);
    if (sysDevice)
      fs::create_directories(Roots.SysTty / name / "device");
    if (uartType)
      test::WriteText(Roots.SysTty / name / "type", uartType);
  }
  // An adapter as udev shows it: a relative link in by-id to the tty device.
  fs::path Adapter(const std::string& id, const std::string& tty) {
    Device(tty);
    fs::create_symlink("../../" + tty, Roots.ById / id);
    return Roots.ById / id;
  }
  void Link(int n, const fs::path& target) {
    fs::create_directories(Roots.Ports);
    fs::create_symlink(target, Roots.Ports / ("COM" + std::to_string(n)));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& p : ListComPorts(Roots))
      names.push_back(p.Name + "=" + p.Device.filename().string());
    return names;
  }
};

TEST_F(ComPorts, LinkWinsOverTheTtySConvention) {
  TtyS(0, true, "4");
  const fs::path pts = Device("pts7");
  Link(1, pts);
  Link(5, "../../dev/pts7"); // relative to the ports folder

  EXPECT_EQ(ResolveComPort(1, Roots), pts);
  EXPECT_EQ(ResolveComPort(5, Roots), pts);
  EXPECT_EQ(ResolveComPort(2, Roots), Roots.Dev / "ttyS1"); // present or not
  EXPECT_EQ(ResolveComPort(0, Roots), fs::path());
  EXPECT_EQ(ResolveComPort(ComPortNumber("COM12"), Roots), Roots.Dev / "ttyS11");
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=pts7", "COM5=pts7"}));
}

TEST_F(ComPorts, ListsRealSerialPortsAndPresentLinksSortedByNumber) {
  TtyS(0, true, "4");     // a 16550A
  TtyS(1, true, "0");     // the kernel's placeholder without a UART
  TtyS(2, false, "4");    // no device behind it
  TtyS(3, true, nullptr); // no type to read: the device decides
  TtyS(9, true, "4");
  Device("ttyS01"); // not a port name
  Device("ttyUSB0");
  Link(4, Device("pts3"));
  Link(12, Roots.Dev / "gone"); // a device that is not there now

  const auto ports = ListComPorts(Roots);
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=ttyS0", "COM4=pts3", "COM10=ttyS9"}));
  // COM4 is both ttyS3 and a link: the link wins, as in the resolution.
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[1].Link, Roots.Dev / "pts3");
  EXPECT_EQ(ports[1].Device, Roots.Dev / "pts3");
  EXPECT_EQ(ports[0].Link, fs::path());
}

TEST_F(ComPorts, UsbAdaptersGetANumberFromThreeAndKeepIt) {
  TtyS(0, true, "4");
  const fs::path a = Adapter("usb-FTDI_FT232R_A50285BI-if00-port0", "ttyUSB0");
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=ttyS0", "COM3=ttyUSB0"}));
  EXPECT_EQ(fs::read_symlink(Roots.Ports / "COM3"), a);
  EXPECT_EQ(ResolveComPort(3, Roots), a);

  // Seen again: the same number, no new link.
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=ttyS0", "COM3=ttyUSB0"}));
  EXPECT_EQ(test::FilesIn(Roots.Ports).size(), 1u);

  const fs::path b = Adapter("usb-Prolific_PL2303-if00-port0", "ttyUSB1");
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=ttyS0", "COM3=ttyUSB0", "COM4=ttyUSB1"}));

  // Unplugged, the first keeps its number; a third adapter does not take it.
  fs::remove(a);
  Adapter("usb-CH340-if00-port0", "ttyUSB2");
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=ttyS0", "COM4=ttyUSB1", "COM5=ttyUSB2"}));
  fs::create_symlink("../../ttyUSB0", a);
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM1=ttyS0", "COM3=ttyUSB0", "COM4=ttyUSB1",
                                               "COM5=ttyUSB2"}));
  (void)b;
}

TEST_F(ComPorts, AdapterSkipsANumberARealPortHas) {
  TtyS(2, true, "4"); // COM3 is built in
  Adapter("usb-FTDI-if00-port0", "ttyUSB0");
  EXPECT_EQ(Names(), (std::vector<std::string>{"COM3=ttyS2", "COM4=ttyUSB0"}));
}

TEST(ComPortPermission, TellsAboutTheDialoutGroup) {
  EXPECT_TRUE(IsPermissionError(EACCES));
  EXPECT_TRUE(IsPermissionError(EPERM));
  EXPECT_FALSE(IsPermissionError(ENOENT));
  EXPECT_FALSE(IsPermissionError(EBUSY));
  const TSettingsMessage m = ComPortPermissionMessage("COM3", "/dev/ttyUSB0");
  for (std::uint32_t lang : {0u, 1u}) {
    const std::string text = m.Text(lang);
    EXPECT_NE(text.find("COM3 (/dev/ttyUSB0)"), std::string::npos) << text;
    EXPECT_NE(text.find("\"sudo usermod -aG dialout $USER\""), std::string::npos) << text;
  }
  EXPECT_NE(m.Text(1).find("группе"), std::string::npos);
}

TEST(ConfigDir, EnvironmentDecidesTheFolder) {
  struct TCase {
    const char *Qor, *Xdg, *Home, *Want;
  };
  const TCase cases[] = {
      {"/q", "/x", "/h", "/q"},
      {"", "/x", "/h", "/x/QOR"},
      {nullptr, "/x", "/h", "/x/QOR"},
      {nullptr, "", "/h", "/h/.config/QOR"},
      {nullptr, "relative", "/h", "/h/.config/QOR"},
      {nullptr, nullptr, "/h", "/h/.config/QOR"},
  };
  for (const auto& c : cases) {
    test::TScopedEnv q("QOR_CONFIG_DIR", c.Qor), x("XDG_CONFIG_HOME", c.Xdg), h("HOME", c.Home);
    EXPECT_EQ(ConfigDir(), fs::path(c.Want));
    EXPECT_EQ(SettingsFilePath(), fs::path(c.Want) / "Utility.reg");
    EXPECT_EQ(PortsDir(), fs::path(c.Want) / "ports");
  }
  test::TScopedEnv q("QOR_CONFIG_DIR", nullptr), x("XDG_CONFIG_HOME", nullptr), h("HOME", nullptr);
  EXPECT_FALSE(ConfigDir().empty()); // the user database knows the home folder
}

} // namespace
} // namespace qor
