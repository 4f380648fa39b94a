// The simulated sensor in-process: its blocks as the utility reads them, the command
// register with the password and accelerometer-data rules, the configuration memory
// and its file, the framing of a slave on a noisy line, and each fault mode.
#include "sensor_sim.h"
#include "sim_test_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>

namespace qor::sim {
namespace {

using namespace std::chrono_literals;
using test::Bytes;

constexpr std::int64_t FixedClock = 1700000000;

TSimConfig BaseConfig() {
  TSimConfig c;
  c.Serial = "SN-42";
  c.Clock = [] { return FixedClock; };
  return c;
}

class SensorSim : public ::testing::Test {
protected:
  void Make(TSimConfig config = BaseConfig(), std::unique_ptr<TSimMemory> memory = nullptr) {
    sim = std::make_unique<TSensorSim>(std::move(config), std::move(memory), start);
    sim->OnEvent = [this](const TSimEvent& e) { events.push_back(e); };
    now = start;
  }
  // One request, one exchange.
  TSimExchange Exchange(const Bytes& request) {
    auto ex = sim->Receive(request, now);
    EXPECT_EQ(ex.size(), 1u);
    return ex.empty() ? TSimExchange{} : ex.front();
  }
  Bytes Ask(const Bytes& request) { return Exchange(request).Reply; }
  Bytes Read(std::uint16_t reg, std::uint16_t count) {
    return test::ReadData(Ask(test::ReadReq(reg, count)));
  }
  T_RAM_Control Control() {
    const Bytes data = Read(RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT);
    EXPECT_EQ(data.size(), RAM_CONTROL_SIZE);
    return RAM_Control_Decode(std::span<const std::uint8_t, RAM_CONTROL_SIZE>(data.data(), 32));
  }
  void Command(TRAMCommand cmd) {
    const Bytes req = test::Write6Req(RAM_COMMAND_REG, RAM_Command_Value(cmd));
    EXPECT_EQ(Ask(req), req); // a write is answered with its echo
  }
  void WriteBlock(std::uint16_t reg, std::span<const std::uint8_t> block) {
    std::vector<std::uint16_t> regs(block.size() / 2);
    Stream_To_Regs(block, regs);
    const Bytes reply = Ask(test::Write16Req(reg, regs));
    EXPECT_EQ(reply.size(), 8u);
    EXPECT_EQ(test::ExceptionCode(reply), 0);
  }
  void Authorize(std::string_view password, std::uint32_t time = 1234567890) {
    WriteBlock(PASSWORD_REG, Password_Block(password));
    WriteBlock(AUTH_REG, Auth_Block(time));
  }
  Bytes StoredImage() {
    const TROMMemView s = sim->Memory().Stored();
    return Bytes(s.begin(), s.end());
  }
  // The configuration memory as 16 page reads.
  Bytes ReadPages() {
    Bytes all;
    for (std::size_t p = 0; p < ROM_PAGE_COUNT; ++p) {
      const Bytes page = Read(ROM_Page_Reg(p), ROM_PAGE_REG_COUNT);
      EXPECT_EQ(page.size(), ROM_PAGE_SIZE);
      all.insert(all.end(), page.begin(), page.end());
    }
    return all;
  }

  TSteadyTime start = TSteadyTime{} + 1h;
  TSteadyTime now = start;
  std::unique_ptr<TSensorSim> sim;
  std::vector<TSimEvent> events;
};

TEST_F(SensorSim, ControlDataAndExtendedBlocksAsTheUtilityReadsThem) {
  TSimConfig c = BaseConfig();
  c.Scene.LevelMm = 300;
  Make(c);
  const T_RAM_Control ctl = Control();
  EXPECT_EQ(ctl.DPV, 4);
  EXPECT_EQ(ctl.Main_ID, (std::array<std::uint8_t, 5>{1, 1, 0x4D, 3, 1}));
  EXPECT_EQ(ctl.Config_ID, (std::array<std::uint8_t, 5>{1, 1, 0x43, 0x02, 0x10}));
  EXPECT_EQ(ctl.Auth_Status, RAM_AUTH_GRANTED); // no password set
  EXPECT_EQ(ctl.Status, sm_Normal);
  EXPECT_EQ(ctl.Error, 0);
  EXPECT_EQ(ctl.Board_Ver, SimBoardVer);
  EXPECT_EQ(ctl.Board_Mod, SimBoardMod);

  const Bytes data = Read(RAM_DATA_REG, RAM_DATA_REG_COUNT);
  ASSERT_EQ(data.size(), RAM_DATA_SIZE);
  const T_RAM_Data d =
      RAM_Data_Decode(std::span<const std::uint8_t, RAM_DATA_SIZE>(data.data(), 32));
  EXPECT_FLOAT_EQ(d.USS_Level, 300);
  EXPECT_NEAR(d.USS_Temperature, 21.5, 1e-4);
  EXPECT_NEAR(d.USS_Time * SimSpeed(21.5), 300, 1e-3);
  EXPECT_GT(d.USS_Volume, 0);

  // Control and data block in one read, as registers 0 to 31 are one stretch.
  EXPECT_EQ(Read(0, 32).size(), 64u);

  const Bytes extBytes = Read(RAM_EXT_REG, RAM_EXT_REG_COUNT);
  ASSERT_EQ(extBytes.size(), RAM_EXT_SIZE);
  T_RAM_Ext ext;
  RAM_Ext_Decode(std::span<const std::uint8_t, RAM_EXT_SIZE>(extBytes.data(), 96), ext);
  EXPECT_EQ(std::string(ext.Dev_SN.data()), "SN-42");
  EXPECT_EQ(ext.FW_Cnt, SimFWCnt);
  EXPECT_EQ(ext.FW_Time, SimFWTime);
  EXPECT_EQ(ext.CF_Cnt, 0);
  // The password area never shows the password.
  EXPECT_TRUE(std::all_of(extBytes.begin() + 64, extBytes.end(), [](auto b) { return b == 0; }));

  // A 2.04 memory names its layout version in Config_ID.
  auto memory = std::make_unique<TSimMemory>();
  memory->Fresh(ROM_VER_0204);
  TSimConfig withPassword = BaseConfig();
  withPassword.Password = "pw";
  Make(withPassword, std::move(memory));
  const T_RAM_Control old = Control();
  EXPECT_EQ(old.Config_ID[3], 0x02);
  EXPECT_EQ(old.Config_ID[4], 0x04);
  EXPECT_EQ(old.Auth_Status, RAM_AUTH_PASSWORD);
}

TEST_F(SensorSim, AnswersOutsideTheMapAsARealSlaveDoes) {
  Make();
  struct Row {
    const char* What;
    Bytes Request;
    std::uint8_t Exception;
  };
  const Row rows[] = {
      {"read past the data block", test::ReadReq(31, 2), MbExcAddress},
      {"read between the blocks", test::ReadReq(100, 6), MbExcAddress},
      {"read past the extended block", test::ReadReq(240, 10), MbExcAddress},
      {"read past the memory", test::ReadReq(8510, 4), MbExcAddress},
      {"read of no register", test::ReadReq(0, 0), MbExcValue},
      {"read of 126 registers", test::ReadReq(8000, 126), MbExcValue},
      {"function 4", test::ReadReq(0, 1, 1, 4), MbExcFunction},
      {"write to the control block", test::Write6Req(0, 1), MbExcAddress},
      {"write to register 8 alone", test::Write16Req(8, {1, 2}), MbExcAddress},
      {"write to the data block", test::Write16Req(16, {1}), MbExcAddress},
      {"write across password and beyond", test::Write16Req(246, {1, 2, 3}), MbExcAddress},
      {"unknown command code", test::Write6Req(7, 0x0500), MbExcValue},
      {"command with a low byte", test::Write6Req(7, 0x0301), MbExcValue},
      {"three registers at 7 that are no authorization", test::Write16Req(7, {0x0300, 0, 0}),
       MbExcValue},
      {"oscilloscope frame outside the oscilloscope mode", test::OscReq(4, 0, 0), MbExcFunction},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    const Bytes reply = Ask(r.Request);
    EXPECT_TRUE(test::CRCGood(reply));
    EXPECT_EQ(reply[1], r.Request[1] | 0x80);
    EXPECT_EQ(test::ExceptionCode(reply), r.Exception);
  }
  // A function whose length the slave cannot know ends with the line's silence.
  const Bytes report = test::WithCRC({1, 43, 14, 1, 0});
  EXPECT_TRUE(sim->Receive(report, now).empty());
  EXPECT_TRUE(sim->Idle(now + 5ms).empty());
  const auto ex = sim->Idle(now + SimFrameGap);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_EQ(test::ExceptionCode(ex[0].Reply), MbExcFunction);
  // Nothing above changed the device.
  EXPECT_EQ(Control().Status, sm_Normal);
}

TEST_F(SensorSim, FindsFramesInChunksNoiseAndForeignTraffic) {
  Make();
  const Bytes read = test::ReadReq(0, 16);
  // In pieces, as a pseudo-terminal may hand them over.
  EXPECT_TRUE(sim->Receive(std::span(read).first(3), now).empty());
  auto ex = sim->Receive(std::span(read).subspan(3), now);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_EQ(ex[0].Reply.size(), 37u);

  // Two requests in one chunk, the first for another slave; then a stray byte first.
  Bytes two = test::ReadReq(0, 16, 7);
  two.insert(two.end(), read.begin(), read.end());
  ex = sim->Receive(two, now);
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].Notes, sn_OtherAddr);
  EXPECT_TRUE(ex[0].Reply.empty());
  EXPECT_EQ(ex[1].Reply.size(), 37u);

  Bytes noisy{0x55};
  noisy.insert(noisy.end(), read.begin(), read.end());
  ex = sim->Receive(noisy, now);
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].Notes, sn_BadFrame);
  EXPECT_EQ(ex[0].Request, Bytes{0x55});
  EXPECT_EQ(ex[1].Reply.size(), 37u);

  // A damaged request is not answered; the silence clears it away.
  Bytes damaged = test::Write6Req(7, RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Config));
  damaged[4] ^= 0x01;
  EXPECT_TRUE(sim->Receive(damaged, now).empty());
  ex = sim->Idle(now + SimFrameGap);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_EQ(ex[0].Notes, sn_BadFrame);
  EXPECT_TRUE(ex[0].Reply.empty());
  EXPECT_EQ(Control().Status, sm_Normal);

  // A broadcast write is carried out without an answer.
  ex = sim->Receive(test::Write6Req(7, RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Config), 0), now);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_EQ(ex[0].Notes, sn_Broadcast);
  EXPECT_TRUE(ex[0].Reply.empty());
  EXPECT_EQ(Control().Status, sm_Config);
}

TEST_F(SensorSim, ReadSequenceOfTheUtility) {
  Make();
  Command(TRAMCommand::cm_SM_Cmd_Config);
  EXPECT_EQ(Control().Status, RAM_STATUS_CONFIG);
  // The page buffer may hold what was written without a store; reload drops it.
  EXPECT_EQ(test::ExceptionCode(Ask(test::Write6Req(8000, 0xBEEF))), 0);
  EXPECT_EQ(Read(8000, 1), (Bytes{0xBE, 0xEF}));
  Command(TRAMCommand::cm_SM_Cmd_Reload_ROM);
  const T_RAM_Control ctl = Control();
  EXPECT_EQ(ctl.Status, RAM_STATUS_CONFIG);
  EXPECT_EQ(ctl.Command, 6); // the register as written, read back through the stream
  EXPECT_EQ(ReadPages(), StoredImage());
  // The image served is one the configuration module accepts.
  T_ROM_Module rom;
  rom.RM_Load_To_ROMMem(sim->Memory().Stored());
  EXPECT_TRUE(rom.DataFlag());
  EXPECT_EQ(RM_Image_CRC(sim->Memory().Stored()), RM_Stored_CRC(sim->Memory().Stored()));
  Command(TRAMCommand::cm_SM_Cmd_Restart);
  EXPECT_EQ(Control().Status, sm_Normal);
}

TEST_F(SensorSim, StoreNeedsTheRightPasswordAndTheImagesOwnChecksum) {
  TSimConfig c = BaseConfig();
  c.Password = "s3cret";
  Make(c);
  const Bytes before = StoredImage();
  Command(TRAMCommand::cm_SM_Cmd_Config);

  // An image with one value changed and the checksum left stale.
  Bytes image = before;
  image.at(645) = 17; // Int_MB_Address
  auto writePages = [&] {
    for (std::size_t p = 0; p < ROM_PAGE_COUNT; ++p)
      WriteBlock(ROM_Page_Reg(p), std::span(image).subspan(p * ROM_PAGE_SIZE, ROM_PAGE_SIZE));
  };
  writePages();

  // Without authorization, and with a wrong password, nothing is stored.
  Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
  T_RAM_Control ctl = Control();
  EXPECT_EQ(ctl.Status, RAM_STATUS_FAILED);
  EXPECT_EQ(ctl.Error, RAM_ERROR_AUTH);
  Authorize("s3creT");
  ctl = Control();
  EXPECT_EQ(ctl.Status, RAM_STATUS_FAILED);
  EXPECT_EQ(ctl.Error, RAM_ERROR_AUTH);
  EXPECT_EQ(ctl.Auth_Status, RAM_AUTH_PASSWORD);
  Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
  EXPECT_EQ(Control().Error, RAM_ERROR_AUTH);
  EXPECT_EQ(StoredImage(), before);

  // A password written once serves one authorization only.
  WriteBlock(PASSWORD_REG, Password_Block("s3cret"));
  WriteBlock(AUTH_REG, Auth_Block(1234567890));
  WriteBlock(AUTH_REG, Auth_Block(1234567890));
  EXPECT_EQ(Control().Auth_Status, RAM_AUTH_PASSWORD);

  Authorize("s3cret", 1234567890);
  ctl = Control();
  EXPECT_EQ(ctl.Auth_Status, RAM_AUTH_GRANTED);
  EXPECT_EQ(ctl.Status, RAM_STATUS_CONFIG);
  EXPECT_EQ(ctl.Command, 7);
  // Authorized, the stale checksum is still refused, and nothing is stored.
  Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
  ctl = Control();
  EXPECT_EQ(ctl.Status, RAM_STATUS_FAILED);
  EXPECT_EQ(ctl.Error, SimErrorImage);
  EXPECT_EQ(StoredImage(), before);

  // With its checksum the image is stored exactly as it came.
  const std::uint16_t crc = RM_Image_CRC(TROMMemView(image.data(), ROM_MEM_SIZE));
  image.at(ROM_CRC_ADDR) = static_cast<std::uint8_t>(crc & 0xFF);
  image.at(ROM_CRC_ADDR + 1) = static_cast<std::uint8_t>(crc >> 8);
  writePages();
  now += 5s;
  Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
  ctl = Control();
  EXPECT_EQ(ctl.Status, RAM_STATUS_CONFIG);
  EXPECT_EQ(ctl.Error, 0);
  EXPECT_EQ(StoredImage(), image);
  // The counter and the time of the configuration, the time from the authorization on.
  const Bytes extBytes = Read(RAM_EXT_REG, RAM_EXT_REG_COUNT);
  T_RAM_Ext ext;
  RAM_Ext_Decode(std::span<const std::uint8_t, RAM_EXT_SIZE>(extBytes.data(), 96), ext);
  EXPECT_EQ(ext.CF_Cnt, 1);
  EXPECT_EQ(ext.CF_Time, 1234567895u);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Kind, se_Stored);

  // The new address takes effect at the restart, which is still answered at the old
  // one; the restart also ends the authorization.
  EXPECT_EQ(sim->Addr(), 1);
  Command(TRAMCommand::cm_SM_Cmd_Restart);
  EXPECT_EQ(sim->Addr(), 17);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Kind, se_LineChanged);
  EXPECT_TRUE(Exchange(test::ReadReq(RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT)).Reply.empty());
  ctl = sim->Control();
  EXPECT_EQ(ctl.Auth_Status, RAM_AUTH_PASSWORD);
  EXPECT_EQ(ctl.Status, sm_Normal);
}

TEST_F(SensorSim, WithoutPasswordTheAuthorizationAlwaysSucceeds) {
  Make();
  WriteBlock(AUTH_REG, Auth_Block(42));
  EXPECT_EQ(Control().Auth_Status, RAM_AUTH_GRANTED);
  EXPECT_EQ(Control().Status, sm_Normal);
  Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
  EXPECT_EQ(Control().Status, sm_Normal);
  // Before any authorization the configuration time is the device's clock.
  Make();
  Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
  EXPECT_EQ(sim->Ext().CF_Time, static_cast<std::uint32_t>(FixedClock));
}

TEST_F(SensorSim, PagesWithoutAnImageOfAKnownLayoutAreNotStored) {
  Make();
  const Bytes before = StoredImage();
  struct Row {
    const char* What;
    std::size_t Offset;
    std::uint8_t Value;
  };
  for (const Row& r :
       {Row{"identification", ROM_ID_ADDR + 2, 0x44}, Row{"version", ROM_VER_ADDR + 1, 0x05}}) {
    SCOPED_TRACE(r.What);
    const auto reg = static_cast<std::uint16_t>(ROM_PAGE_REG + r.Offset / 2);
    Bytes word = Read(reg, 1);
    word[r.Offset % 2] = r.Value;
    EXPECT_EQ(test::ExceptionCode(Ask(test::Write6Req(reg, (word[0] << 8) | word[1]))), 0);
    Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
    EXPECT_EQ(Control().Status, RAM_STATUS_FAILED);
    EXPECT_EQ(Control().Error, SimErrorImage);
    EXPECT_EQ(StoredImage(), before);
    Command(TRAMCommand::cm_SM_Cmd_Reload_ROM);
  }
}

TEST_F(SensorSim, AccelerometerDataRules) {
  struct Row {
    const char* What;
    TCalibData Data;
    std::uint8_t Error; // 0: stored
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {"inside", {0.01, -0.02, 1.5, 3.0}, 0},
      {"at the limits", {10.0, -10.0, 0, 0}, 0},
      {"beyond 10 rad", {0, 0, 0, 10.5}, RAM_ERROR_AS_DATA},
      {"below -10 rad", {-10.01, 0, 0, 0}, RAM_ERROR_AS_DATA},
      {"NaN", {0, nan, 0, 0}, RAM_ERROR_AS_DATA},
      {"infinite", {0, 0, -inf, 0}, RAM_ERROR_AS_DATA},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    TSimConfig c = BaseConfig();
    c.Password = "pw";
    Make(c);
    const Bytes before = StoredImage();
    WriteBlock(AS_DATA_REG, AS_Data_Block(r.Data));
    // Not without authorization when a password is set.
    Command(TRAMCommand::cm_SM_Cmd_Write_AS_Data);
    EXPECT_EQ(Control().Error, RAM_ERROR_AUTH);
    Authorize("pw");
    Command(TRAMCommand::cm_SM_Cmd_Write_AS_Data);
    const T_RAM_Control ctl = Control();
    if (r.Error != 0) {
      EXPECT_EQ(ctl.Status, RAM_STATUS_FAILED);
      EXPECT_EQ(ctl.Error, r.Error);
      EXPECT_EQ(StoredImage(), before);
      continue;
    }
    EXPECT_EQ(ctl.Status, sm_Normal);
    // Reflected in the factory angles of the 2.10 image, with a fresh checksum.
    T_ROM_Module rom;
    rom.RM_Load_To_ROMMem(sim->Memory().Stored());
    const char* names[] = {"AS_FAngle_X0", "AS_FAngle_Y0", "AS_FAngle_Z0", "AS_FAngle_D0"};
    const double want[] = {r.Data.Angle_Zero_X, r.Data.Angle_Zero_Y, r.Data.Angle_Zero_Z,
                           r.Data.Angle_Direction};
    for (int i = 0; i < 4; ++i) {
      float v = 0;
      EXPECT_TRUE(rom.RM_Get_Float_Value(names[i], v));
      EXPECT_FLOAT_EQ(v, static_cast<float>(want[i])) << names[i];
    }
    EXPECT_EQ(RM_Stored_CRC(sim->Memory().Stored()), RM_Image_CRC(sim->Memory().Stored()));
    // A reload shows them in the pages too.
    Command(TRAMCommand::cm_SM_Cmd_Reload_ROM);
    EXPECT_EQ(ReadPages(), StoredImage());
  }

  // A 2.04 image has no place for them: the device keeps them, the image is unchanged.
  auto memory = std::make_unique<TSimMemory>();
  memory->Fresh(ROM_VER_0204);
  Make(BaseConfig(), std::move(memory));
  const Bytes before = StoredImage();
  WriteBlock(AS_DATA_REG, AS_Data_Block({0.1, 0.2, 0.3, 0.4}));
  Command(TRAMCommand::cm_SM_Cmd_Write_AS_Data);
  EXPECT_EQ(Control().Status, sm_Normal);
  EXPECT_EQ(StoredImage(), before);
  EXPECT_NEAR(sim->ASData().Angle_Direction, 0.4, 1e-6);
}

TEST_F(SensorSim, FailCommandReportsTheGivenError) {
  TSimConfig c = BaseConfig();
  c.Faults.FailCommands = {{3, 7}, {1, 9}};
  Make(c);
  Command(TRAMCommand::cm_SM_Cmd_Config);
  T_RAM_Control ctl = Control();
  EXPECT_EQ(ctl.Status, RAM_STATUS_FAILED);
  EXPECT_EQ(ctl.Error, 7);
  // The command had no effect; the next one that succeeds shows the mode.
  Command(TRAMCommand::cm_SM_Cmd_Reload_ROM);
  EXPECT_EQ(Control().Status, sm_Normal);
  const Bytes before = StoredImage();
  Command(TRAMCommand::cm_SM_Cmd_Write_ROM);
  EXPECT_EQ(Control().Error, 9);
  EXPECT_EQ(sim->Ext().CF_Cnt, 0);
  EXPECT_EQ(StoredImage(), before);
}

TEST_F(SensorSim, OscilloscopeModeSwitchesTheLineAndEndsWhenTheMasterIsGone) {
  Make();
  EXPECT_EQ(sim->LineBaud(), SimBaudNormal);
  EXPECT_FALSE(sim->NextWake());
  const TSimExchange ex =
      Exchange(test::Write6Req(7, RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Osc_Start)));
  // The answer to the command still goes out at the old speed.
  EXPECT_EQ(ex.Baud, SimBaudNormal);
  EXPECT_EQ(sim->LineBaud(), SimBaudOsc);
  EXPECT_EQ(Control().Status, sm_Osc);
  ASSERT_TRUE(sim->NextWake());

  // Requests keep it alive.
  now += 2900ms;
  EXPECT_EQ(Ask(test::OscReq(4, 0, 0)).size(), 464u);
  sim->Idle(now + 2999ms);
  EXPECT_EQ(sim->Mode(), sm_Osc);
  EXPECT_EQ(*sim->NextWake(), now + SimOscIdle);
  sim->Idle(now + SimOscIdle);
  EXPECT_EQ(sim->Mode(), sm_Normal);
  EXPECT_EQ(sim->LineBaud(), SimBaudNormal);
  EXPECT_EQ(events.back().Kind, se_ModeNormal);
  EXPECT_FALSE(sim->NextWake());
}

// A sensor slow to switch its line: after the oscilloscope start it hears nothing for
// OscSwitchMs (neither frame requests nor a restart), then streams; the mode's idle
// time-out counts from then.
TEST_F(SensorSim, ASlowModeSwitchHearsNothingUntilItIsDone) {
  TSimConfig c = BaseConfig();
  c.Faults.OscSwitchMs = 700;
  Make(c);
  Command(TRAMCommand::cm_SM_Cmd_Osc_Start);
  const TSteadyTime started = now;
  const Bytes restart = test::Write6Req(7, RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Restart));
  for (const Bytes& request : {test::OscReq(4, 0, 0), restart}) {
    now = started + 699ms;
    const TSimExchange ex = Exchange(request);
    EXPECT_EQ(ex.Notes, sn_Switching);
    EXPECT_TRUE(ex.Reply.empty());
    EXPECT_EQ(sim->Mode(), sm_Osc);
  }
  ASSERT_TRUE(sim->NextWake());
  EXPECT_EQ(*sim->NextWake(), started + 700ms + SimOscIdle);
  now = started + 700ms;
  EXPECT_EQ(Ask(test::OscReq(4, 0, 0)).size(), 464u);
}

// A recording replayed: each request gets the next recorded frame, whatever it asks
// for, going out as long after the frame before as it came in the recording (at once
// when the master asks later than that, never later than SimReplayGapMax); the
// recording loops at its mean spacing, and each stream begins at its first frame.
TEST_F(SensorSim, ReplayAnswersWithTheRecordedFramesInTheirTiming) {
  auto rec = std::make_shared<TOscRecording>();
  const std::uint64_t times[] = {0, 200000, 300000, 2300000};
  for (std::size_t k = 0; k < 4; ++k) {
    TOscRecFrame f;
    f.TimeUs = times[k];
    f.Payload.fill(static_cast<std::uint8_t>(0xA0 + k));
    rec->Frames.push_back(f);
  }
  TSimConfig c = BaseConfig();
  c.Replay = rec;
  c.MainID = {0x01, 0x01, 0x4D, 2, 7};
  c.BoardVer = 5;
  c.BoardMod = 6;
  Make(c);
  EXPECT_EQ(Control().Main_ID, c.MainID);
  EXPECT_EQ(Control().Board_Ver, 5);
  EXPECT_EQ(Control().Board_Mod, 6);

  struct TStep {
    TMillis AskAt; // since the stream began
    std::size_t Frame;
    std::chrono::microseconds Pace;
  };
  const TStep steps[] = {
      {0ms, 0, 0us},         // the first at once
      {50ms, 1, 150ms},      // 200 ms after frame 0 went out
      {260ms, 2, 40ms},      // 100 ms after frame 1 went out, at 200 ms
      {400ms, 3, 700ms},     // a 2 s pause in the recording waits 800 ms
      {1200ms, 0, 666666us}, // again from the first, at the mean spacing of 766.666 ms
      {3000ms, 1, 0us},      // a master later than the recording is answered at once
  };
  Command(TRAMCommand::cm_SM_Cmd_Osc_Start);
  const TSteadyTime begin = now;
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.AskAt.count());
    now = begin + step.AskAt;
    const TSimExchange ex =
        Exchange(test::OscReq(static_cast<std::uint8_t>(step.Frame + 2),
                              static_cast<std::uint16_t>(step.AskAt.count()), 0));
    ASSERT_EQ(ex.Reply.size(), 464u);
    EXPECT_TRUE(std::equal(ex.Reply.begin() + 2, ex.Reply.end() - 2,
                           rec->Frames[step.Frame].Payload.begin()));
    EXPECT_EQ(ex.Pace, step.Pace);
  }
  // A new stream starts the recording again, at once.
  now += 100ms;
  Command(TRAMCommand::cm_SM_Cmd_Osc_Start);
  const TSimExchange ex = Exchange(test::OscReq(4, 0, 0));
  EXPECT_EQ(ex.Reply[2], 0xA0);
  EXPECT_EQ(ex.Pace, 0us);
}

// ---- Fault modes ----

TEST_F(SensorSim, EachFaultModeOnTheReply) {
  const Bytes read = test::ReadReq(0, 16);
  Make();
  const Bytes clean = Ask(read);

  TSimConfig c = BaseConfig();
  c.Faults.CorruptRate = 1;
  Make(c);
  TSimExchange ex = Exchange(read);
  EXPECT_EQ(ex.Notes, sn_Corrupted);
  ASSERT_EQ(ex.Reply.size(), clean.size());
  EXPECT_FALSE(test::CRCGood(ex.Reply));
  EXPECT_TRUE(std::equal(clean.begin(), clean.end() - 2, ex.Reply.begin()));

  c = BaseConfig();
  c.Faults.GarbageRate = 1;
  Make(c);
  int withAddress = 0;
  for (int i = 0; i < 40; ++i) {
    ex = Exchange(read);
    EXPECT_EQ(ex.Notes, sn_Garbage);
    ASSERT_GE(ex.GarbageCount, 1u);
    ASSERT_LE(ex.GarbageCount, 3u);
    ASSERT_EQ(ex.Reply.size(), clean.size() + ex.GarbageCount);
    // Some begin with the slave's address, as a misframed reply would; no stray byte
    // after the first is the address.
    withAddress += ex.Reply[0] == 1 ? 1 : 0;
    for (std::size_t k = 1; k < ex.GarbageCount; ++k)
      EXPECT_NE(ex.Reply[k], 1);
    EXPECT_TRUE(std::equal(clean.begin(), clean.end(), ex.Reply.begin() + ex.GarbageCount));
  }
  EXPECT_GT(withAddress, 0);
  EXPECT_LT(withAddress, 40);

  c = BaseConfig();
  c.Faults.DelayMs = 250;
  Make(c);
  ex = Exchange(read);
  EXPECT_EQ(ex.Delay, 250ms);
  EXPECT_EQ(ex.Reply, clean);
}

TEST_F(SensorSim, DroppedAndEarlyRequestsAreNeitherAnsweredNorCarriedOut) {
  const Bytes config = test::Write6Req(7, RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Config));
  TSimConfig c = BaseConfig();
  c.Faults.DropRate = 1;
  Make(c);
  TSimExchange ex = Exchange(config);
  EXPECT_EQ(ex.Notes, sn_Dropped);
  EXPECT_TRUE(ex.Reply.empty());
  EXPECT_EQ(sim->Control().Status, sm_Normal);

  c = BaseConfig();
  c.Faults.LateStartS = 2;
  Make(c);
  now = start + 1999ms;
  ex = Exchange(config);
  EXPECT_EQ(ex.Notes, sn_LateStart);
  EXPECT_TRUE(ex.Reply.empty());
  EXPECT_EQ(sim->Control().Status, sm_Normal);
  now = start + 2s;
  EXPECT_EQ(Ask(config), config);
  EXPECT_EQ(sim->Control().Status, sm_Config);

  // A sensor busy for 30 ms after each reply went out: sooner is not heard, later is.
  c = BaseConfig();
  c.Faults.MinGapMs = 30;
  Make(c);
  EXPECT_EQ(Ask(config), config); // no reply before: nothing to wait for
  sim->ReplySent(now + 5ms);
  now += 34ms;
  const Bytes restart = test::Write6Req(7, RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Restart));
  ex = Exchange(restart);
  EXPECT_EQ(ex.Notes, sn_Busy);
  EXPECT_TRUE(ex.Reply.empty());
  EXPECT_EQ(sim->Control().Status, sm_Config);
  now += 1ms;
  EXPECT_EQ(Ask(restart), restart);
  EXPECT_EQ(sim->Control().Status, sm_Normal);
}

TEST_F(SensorSim, FaultsAtARateFollowTheSeed) {
  auto pattern = [&](std::uint64_t seed) {
    TSimConfig c = BaseConfig();
    c.Seed = seed;
    c.Faults.DropRate = 0.3;
    c.Faults.CorruptRate = 0.3;
    c.Faults.GarbageRate = 0.3;
    Make(c);
    std::vector<std::uint32_t> notes;
    for (int i = 0; i < 200; ++i)
      notes.push_back(Exchange(test::ReadReq(0, 16)).Notes);
    return notes;
  };
  const auto a = pattern(7);
  EXPECT_EQ(a, pattern(7));
  EXPECT_NE(a, pattern(8));
  // Each mode shows up at about its rate; a dropped request has no other fault.
  int dropped = 0, corrupted = 0, garbage = 0, clean = 0;
  for (std::uint32_t n : a) {
    dropped += (n & sn_Dropped) != 0;
    corrupted += (n & sn_Corrupted) != 0;
    garbage += (n & sn_Garbage) != 0;
    clean += n == 0;
    if (n & sn_Dropped) {
      EXPECT_EQ(n, sn_Dropped);
    }
  }
  EXPECT_GT(dropped, 30);
  EXPECT_LT(dropped, 90);
  EXPECT_GT(corrupted, 15);
  EXPECT_GT(garbage, 15);
  EXPECT_GT(clean, 30);
}

TEST(SimWireTime, TenBitsPerByteRoundedUp) {
  EXPECT_EQ(SimWireTime(464, 57600), std::chrono::milliseconds(81));
  EXPECT_EQ(SimWireTime(45, 19200), std::chrono::milliseconds(24));
  EXPECT_EQ(SimWireTime(0, 19200), std::chrono::milliseconds(0));
}

// ---- The memory file ----

class SimMemoryFile : public ::testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qor_sim_mem_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  Bytes FileBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  std::filesystem::path dir;
};

// The store command after the checksum of the pages has been refreshed, as a master
// must do before it stores an image it changed.
void StoreWithChecksum(TSensorSim& sim) {
  const std::uint16_t crc = RM_Image_CRC(sim.Memory().Pages());
  // Byte 1022 (the low byte of the checksum) is the register's high byte.
  sim.Receive(test::Write6Req(8000 + 511, static_cast<std::uint16_t>((crc & 0xFF) << 8 | crc >> 8)),
              TSteadyTime{});
  sim.Receive(test::Write6Req(7, 0x0100), TSteadyTime{});
}

TEST_F(SimMemoryFile, FreshMemoryIsCreatedAndStoresSurviveARestart) {
  const auto path = (dir / "m.data").string();
  auto memory = std::make_unique<TSimMemory>();
  std::string error;
  ASSERT_TRUE(memory->Open(path, ROM_VER_0204, error)) << error;
  // Made at once, in the layout asked for, as a data file the image module loads.
  T_ROM_Module rom;
  ASSERT_TRUE(rom.RM_Load_ROM_From_File(path));
  EXPECT_EQ(rom.CurVer().FullVer, 0x0204);

  TSensorSim sim(BaseConfig(), std::move(memory), TSteadyTime{});
  sim.Receive(test::Write6Req(8000 + 322, 0x2A2A), TSteadyTime{}); // bytes 644, 645
  StoreWithChecksum(sim);
  EXPECT_EQ(sim.Control().Status, sm_Normal);
  EXPECT_EQ(FileBytes(path)[645], 0x2A);

  // A new run on the file serves what was stored; --layout does not apply to it.
  auto again = std::make_unique<TSimMemory>();
  ASSERT_TRUE(again->Open(path, ROM_VER_0210, error)) << error;
  EXPECT_EQ(again->Stored()[645], 0x2A);
  EXPECT_EQ(again->Pages()[645], 0x2A);
  EXPECT_EQ(RM_Image_FullVer(again->Stored()), 0x0204);
}

TEST_F(SimMemoryFile, AFileThatCannotBeUsedIsRefusedAndLeftAlone) {
  std::string error;
  // Damaged: the checksum does not match.
  const auto damaged = dir / "damaged.data";
  {
    TSimMemory m;
    ASSERT_TRUE(m.Open(damaged.string(), ROM_VER_0210, error));
  }
  Bytes bytes = FileBytes(damaged);
  bytes[10] ^= 0xFF;
  std::ofstream(damaged, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  TSimMemory m;
  EXPECT_FALSE(m.Open(damaged.string(), ROM_VER_0210, error));
  EXPECT_EQ(error, "open file: data error");
  EXPECT_EQ(FileBytes(damaged), bytes);

  // A folder that does not exist, and a folder in the file's place.
  error.clear();
  EXPECT_FALSE(m.Open((dir / "no" / "m.data").string(), ROM_VER_0210, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  std::filesystem::create_directory(dir / "folder.data");
  EXPECT_FALSE(m.Open((dir / "folder.data").string(), ROM_VER_0210, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SimMemoryFile, AStoreThatCannotBeSavedFailsAndKeepsTheOldImage) {
  const auto sub = dir / "sub";
  std::filesystem::create_directory(sub);
  auto memory = std::make_unique<TSimMemory>();
  std::string error;
  ASSERT_TRUE(memory->Open((sub / "m.data").string(), ROM_VER_0210, error));
  TSensorSim sim(BaseConfig(), std::move(memory), TSteadyTime{});
  std::vector<TSimEvent> events;
  sim.OnEvent = [&](const TSimEvent& e) { events.push_back(e); };
  const Bytes before(sim.Memory().Stored().begin(), sim.Memory().Stored().end());
  std::filesystem::remove_all(sub);

  sim.Receive(test::Write6Req(8000 + 322, 0x2A2A), TSteadyTime{});
  StoreWithChecksum(sim);
  EXPECT_EQ(sim.Control().Status, RAM_STATUS_FAILED);
  EXPECT_EQ(sim.Control().Error, SimErrorSave);
  EXPECT_EQ(sim.Ext().CF_Cnt, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), sim.Memory().Stored().begin()));
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                          [](const TSimEvent& e) { return e.Kind == se_SaveFailed; }));

  // The accelerometer data likewise.
  sim.Receive(test::Write16Req(AS_DATA_REG, Block_Regs(AS_Data_Block({0.1, 0.1, 0.1, 0.1}))),
              TSteadyTime{});
  sim.Receive(test::Write6Req(7, 0x0900), TSteadyTime{});
  EXPECT_EQ(sim.Control().Error, SimErrorSave);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), sim.Memory().Stored().begin()));
}

} // namespace
} // namespace qor::sim
