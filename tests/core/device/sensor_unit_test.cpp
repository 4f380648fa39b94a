// The sensor module over a scripted sensor on the in-memory port, on the manual
// clock: every operation's sequence on the line, its progress lines and events, and
// the ways an operation fails.
#include "fake_sensor.h"
#include "fake_sensor_dialogs.h"
#include "manual_runtime.h"
#include "sensor_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::TFakePasswordPrompt;
using test::TFakePcsView;
using test::TFakeRequest;
using test::TFakeSensor;
using test::TFakeSerialPort;
using test::TFakeSerialState;

constexpr std::int64_t FixedTime = 1700000000;

struct TBench {
  TManualRuntime rt;
  std::shared_ptr<TFakeSerialState> port = std::make_shared<TFakeSerialState>();
  TFakeSensor dev{rt, port};
  TFakePcsView view;
  TFakePasswordPrompt prompt;
  std::vector<std::string> events;
  std::int32_t verStatus = 0;
  std::array<std::uint8_t, 3> verSeen{};
  TSensorModule sm{rt, view, prompt, std::make_unique<TFakeSerialPort>(port)};

  TBench() {
    sm.ch_IDC = {1, 1, 67, 255, 255};
    sm.SetWallClock([] { return FixedTime; });
    auto note = [this](const char* name) {
      return [this, name](TSensorModule&) { events.emplace_back(name); };
    };
    sm.SetOn_SM_Lock_Control(note("Lock"));
    sm.SetOn_SM_Unlock_Control(note("Unlock"));
    sm.SetOn_SM_Read_All([this](TSensorModule& m) {
      // The image is whole when the event comes.
      events.push_back(m.ROM == dev.Memory ? "ReadAll" : "ReadAll-incomplete");
    });
    sm.SetOn_SM_Write_ROM(note("WriteROM"));
    sm.SetOn_SM_Write_AS_Data(note("WriteAS"));
    sm.SetOn_SM_Osc_Connected(note("OscConnected"));
    sm.SetOn_SM_Error([this](TSensorModule&, std::int32_t code) {
      events.push_back("Error " + std::to_string(code));
    });
    sm.SetOn_SM_Check_Ver(
        [this](TSensorModule& m, std::uint8_t dpv, std::uint8_t v, std::uint8_t sv) {
          verSeen = {dpv, v, sv};
          m.SM_Set_Config_Ver_Status(verStatus);
        });
  }

  bool RunToIdle(TMillis limit = 120s) {
    return rt.AdvanceUntil([this] { return sm.SM_Status() == st_SM_Idle; }, limit, 5ms);
  }
  std::array<std::uint8_t, ROM_MEM_SIZE> Image(std::uint8_t seed) const {
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    for (std::size_t i = 0; i < img.size(); ++i)
      img[i] = static_cast<std::uint8_t>(i * 13 + seed);
    return img;
  }
  bool Wrote(std::uint16_t reg) const {
    return std::any_of(dev.Log.begin(), dev.Log.end(),
                       [reg](const TFakeRequest& r) { return r.Function == 16 && r.Reg == reg; });
  }
};

TFakeRequest Rd(std::uint16_t reg, std::uint16_t count) {
  return {3, reg, count, 0};
}
TFakeRequest Cmd(std::uint16_t value) {
  return {6, 7, value, 0};
}
TFakeRequest Wr(std::uint16_t reg, std::uint16_t count) {
  return {16, reg, count, 0};
}
std::vector<TFakeRequest> Pages(std::uint8_t function) {
  std::vector<TFakeRequest> r;
  for (std::uint16_t p = 0; p < 16; ++p)
    r.push_back({function, static_cast<std::uint16_t>(8000 + 32 * p), 32, 0});
  return r;
}
template <typename... T> std::vector<TFakeRequest> Seq(const T&... parts) {
  std::vector<TFakeRequest> r;
  auto add = [&r](const auto& part) {
    if constexpr (std::is_same_v<std::decay_t<decltype(part)>, TFakeRequest>)
      r.push_back(part);
    else
      r.insert(r.end(), part.begin(), part.end());
  };
  (add(parts), ...);
  return r;
}

TEST(TSMCmdList, ThirtyEntriesAddIgnoredWhenFullOutOfRangeHarmless) {
  TSMCmdList l;
  EXPECT_EQ(l.Size(), 30);
  EXPECT_EQ(l.Count(), 0);
  for (int i = 0; i < 31; ++i)
    l.Add(i == 30 ? cm_SM_Cmd_Restart : cm_SM_Connect);
  EXPECT_EQ(l.Count(), 30);
  EXPECT_EQ(l.GetData(29), cm_SM_Connect);
  EXPECT_EQ(l.GetData(30), cm_SM_None);
  EXPECT_EQ(l.GetData(-1), cm_SM_None);
  l.SetData(30, cm_SM_Read_ROM);
  l.SetData(3, cm_SM_Read_ROM);
  EXPECT_EQ(l.GetData(3), cm_SM_Read_ROM);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.GetData(3), cm_SM_None);
}

TEST(TSensorModule, ReadAllRunsItsSequenceAndFillsTheImage) {
  TBench b;
  b.sm.SM_Read_All();
  EXPECT_EQ(b.sm.SM_Status(), st_SM_Start);
  EXPECT_EQ(b.sm.SM_Trans_Mode(), md_TrOther);
  EXPECT_EQ(b.view.Caption, "Read configuration");
  EXPECT_TRUE(b.view.Shown);
  EXPECT_EQ(b.view.BtnCaption, "Cancel");
  EXPECT_FALSE(b.view.BtnEnabled);
  b.sm.SM_Write_ROM(b.Image(1)); // ignored while another operation runs
  ASSERT_TRUE(b.RunToIdle());

  EXPECT_EQ(b.dev.Log, Seq(Rd(0, 16), Rd(0, 16), Rd(200, 48), Cmd(768), Rd(0, 16), Cmd(1536),
                           Rd(0, 16), Rd(0, 16), Pages(3), Cmd(512)));
  EXPECT_EQ(b.sm.ROM, b.dev.Memory);
  EXPECT_EQ(b.sm.RAM.Control.Config_ID, b.dev.Control.Config_ID);
  EXPECT_EQ(b.sm.RAM_Ext.Dev_SN, b.dev.Ext.Dev_SN);
  EXPECT_EQ(b.verSeen, (std::array<std::uint8_t, 3>{4, 2, 16}));
  EXPECT_EQ(b.events, (std::vector<std::string>{"Lock", "ReadAll"}));

  // The dialog stays up with the result until the user presses OK.
  EXPECT_EQ(b.view.Lines[1], "Connect device...OK");
  EXPECT_EQ(b.view.Lines[2], "Data transmission...OK");
  EXPECT_EQ(b.view.Lines[3], "Operation completed successfully");
  EXPECT_EQ(b.view.Painted, im_Ok);
  EXPECT_EQ(b.view.BtnCaption, "OK");
  EXPECT_EQ(b.view.Mode, bm_OK);
  EXPECT_TRUE(b.view.Click());
  EXPECT_FALSE(b.view.Shown);
  EXPECT_EQ(b.events.back(), "Unlock");

  // No connection stays open; the module is ready again.
  EXPECT_FALSE(b.port->Open);
  EXPECT_FALSE(b.sm.MB.MBConnected());
  EXPECT_EQ(b.sm.SM_Trans_Mode(), md_TrNo);
  b.sm.SM_Read_All();
  EXPECT_EQ(b.sm.SM_Status(), st_SM_Start);
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.events.back(), "ReadAll");
}

TEST(TSensorModule, RussianTextsInTheDialog) {
  TBench b;
  b.sm.SetLang(1);
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.view.Caption, "Чтение конфигурации");
  EXPECT_EQ(b.view.Lines[3], "Операция выполнена успешно");
  EXPECT_EQ(b.view.BtnCaption, "OK");
}

TEST(TSensorModule, WriteWithPasswordAuthorizesThenStoresThePages) {
  TBench b;
  b.dev.SetPassword("Secret7");
  b.prompt.Answers.push_back("Secret7");
  const auto img = b.Image(5);
  b.sm.SM_Write_ROM(img);
  EXPECT_EQ(b.view.Caption, "Write configuration");
  ASSERT_TRUE(b.RunToIdle());

  EXPECT_EQ(b.prompt.Asked, 1);
  EXPECT_EQ(b.prompt.Title, "Access");
  EXPECT_EQ(b.prompt.Label, "Enter password");
  EXPECT_EQ(b.dev.Log, Seq(Rd(0, 16), Rd(0, 16), Rd(200, 48), Cmd(768), Rd(0, 16), Wr(232, 16),
                           Wr(7, 3), Rd(0, 16), Pages(16), Cmd(256), Rd(0, 16), Cmd(512)));
  EXPECT_EQ(b.dev.AuthTime, static_cast<std::uint32_t>(FixedTime));
  EXPECT_EQ(b.dev.Memory, img);
  EXPECT_EQ(b.events.back(), "WriteROM");
  EXPECT_EQ(b.view.Lines[3], "Operation completed successfully");
  // The dialog was hidden for the prompt and its image painted again afterwards.
  EXPECT_TRUE(b.view.HasLine("hide"));
  EXPECT_EQ(b.view.Painted, im_Ok);
}

TEST(TSensorModule, WriteWithoutPasswordStillSendsTheAuthorizationCommand) {
  TBench b;
  const auto img = b.Image(9);
  b.sm.SM_Write_ROM(img);
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.prompt.Asked, 0);
  EXPECT_FALSE(b.Wrote(232));
  EXPECT_TRUE(b.Wrote(7));
  EXPECT_EQ(b.dev.Memory, img);
  EXPECT_EQ(b.events.back(), "WriteROM");
}

TEST(TSensorModule, AuthorizationFailuresWriteNothing) {
  struct TCase {
    const char* Name;
    std::optional<std::string> Answer; // nothing: cancelled
    bool PasswordOnLine;
  };
  for (const TCase& c : {TCase{"wrong", "Guess1", true}, TCase{"cancelled", std::nullopt, false}}) {
    SCOPED_TRACE(c.Name);
    TBench b;
    b.dev.SetPassword("Secret7");
    b.prompt.Answers.push_back(c.Answer);
    const auto before = b.dev.Memory;
    b.sm.SM_Write_ROM(b.Image(5));
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), "Error 7");
    EXPECT_EQ(b.dev.Memory, before);
    EXPECT_FALSE(b.Wrote(8000));
    EXPECT_EQ(b.Wrote(232), c.PasswordOnLine);
    EXPECT_EQ(b.view.Lines[1], "Connect device...Error");
    EXPECT_EQ(b.view.Lines[2], "Authorization error");
    EXPECT_EQ(b.view.Lines[3], "Operation failed");
    EXPECT_EQ(b.view.Painted, im_Error);
    EXPECT_TRUE(b.view.Shown);
    EXPECT_EQ(b.view.Mode, bm_OK);
    EXPECT_TRUE(b.view.BtnEnabled);
    EXPECT_FALSE(b.port->Open);
  }
}

TEST(TSensorModule, IdentificationAndVersionDecideWhatMayRun) {
  enum TOp { opRead, opWrite, opOsc, opAS };
  struct TCase {
    std::array<std::uint8_t, 5> ConfigId;
    std::int32_t VerStatus;
    TOp Op;
    const char* Expected;
  };
  const TCase cases[] = {
      {{1, 1, 67, 2, 4}, 0, opRead, "ReadAll"},   {{1, 2, 67, 2, 4}, 0, opRead, "Error 3"},
      {{1, 1, 66, 2, 16}, 0, opWrite, "Error 3"}, {{1, 1, 67, 2, 4}, 1, opRead, "ReadAll"},
      {{1, 1, 67, 2, 4}, 1, opWrite, "Error 6"},  {{1, 1, 67, 2, 4}, 1, opOsc, "Error 6"},
      {{1, 1, 67, 2, 4}, 1, opAS, "Error 6"},     {{1, 1, 67, 2, 4}, 2, opRead, "Error 6"},
      {{1, 1, 67, 2, 16}, 0, opAS, "WriteAS"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Expected) + " op " + std::to_string(c.Op));
    TBench b;
    b.dev.Control.Config_ID = c.ConfigId;
    b.verStatus = c.VerStatus;
    switch (c.Op) {
    case opRead:
      b.sm.SM_Read_All();
      break;
    case opWrite:
      b.sm.SM_Write_ROM(b.Image(2));
      break;
    case opOsc:
      b.sm.SM_Osc_Start();
      break;
    case opAS:
      b.sm.SM_Write_AS_Data(AS_Data_Block({0.1, -0.2, 0.3, 1.5}));
      break;
    }
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), c.Expected);
    if (std::string(c.Expected) == "Error 6") {
      EXPECT_EQ(b.view.Lines[2], "Incompatible software version");
    }
    if (std::string(c.Expected) == "Error 3") {
      EXPECT_EQ(b.view.Lines[2], "Device is not supported");
    }
    if (c.Op == opAS && c.VerStatus == 0) {
      EXPECT_EQ(b.dev.ASData, AS_Data_Block({0.1, -0.2, 0.3, 1.5}));
      EXPECT_EQ(b.view.Caption, "Write accelerometer data");
    }
  }
}

TEST(TSensorModule, DeviceReportsAFailedCommand) {
  struct TCase {
    std::uint8_t Command, Error;
    bool AS;
    const char* Expected;
    const char* Line2;
  };
  const TCase cases[] = {
      {1, 2, false, "Error 7", "Authorization error"},
      {9, 4, true, "Error 9", "Accelerometer data writing error"},
      {6, 1, false, "Error 2", "Data transmission...Error"}, // reload fails during a read
      {3, 0, false, "Error 2", "Data transmission...Error"}, // no configuration state
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    TBench b;
    b.dev.FailCommand = c.Command;
    b.dev.FailError = c.Error;
    if (c.AS)
      b.sm.SM_Write_AS_Data(AS_Data_Block({}));
    else if (c.Command == 1)
      b.sm.SM_Write_ROM(b.Image(3));
    else
      b.sm.SM_Read_All();
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), c.Expected);
    EXPECT_EQ(b.view.Lines[2], c.Line2);
    EXPECT_EQ(b.view.Lines[3], "Operation failed");
  }
}

// A device that answered and refused (authorization, a command, a store) is left in its
// configuration state reporting the failure: it is restarted before the error is shown,
// in every operation that put it there. A line that failed, or a password the user did
// not give, gets no restart: the error is shown as soon as the attempts are used up.
TEST(TSensorModule, OnlyARefusalIsFollowedByARestart) {
  enum TOp { op_Write, op_Osc, op_Read };
  struct TCase {
    const char* Name;
    TOp Op;
    std::uint8_t FailCommand, FailError;
    std::optional<std::string> Password; // asked for when set or nullopt-cancelled
    bool AskPassword;
    int DropAfterPages; // 0: nothing is lost
    const char* Expected;
    bool Restart; // the device answered and refused, and was restarted
    std::uint8_t DeviceError;
  };
  const TCase cases[] = {
      {"wrong password", op_Write, 0, 0, "Guess1", true, 0, "Error 7", true, 0},
      {"password cancelled", op_Write, 0, 0, std::nullopt, true, 0, "Error 7", false, 0},
      {"store refused", op_Write, 1, 3, std::nullopt, false, 0, "Error 2", true, 3},
      {"reload refused at the stream's start", op_Osc, 6, 1, std::nullopt, false, 0, "Error 2",
       true, 1},
      {"reply lost after the configuration state", op_Read, 0, 0, std::nullopt, false, 5, "Error 2",
       false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBench b;
    // What the owner can tell of the failure while the error event runs.
    bool refused = false;
    std::uint8_t deviceError = 0;
    b.sm.SetOn_SM_Error([&](TSensorModule& m, std::int32_t code) {
      b.events.push_back("Error " + std::to_string(code));
      refused = m.SM_Refused();
      deviceError = m.SM_Device_Error();
    });
    b.dev.FailCommand = c.FailCommand;
    b.dev.FailError = c.FailError;
    if (c.AskPassword) {
      b.dev.SetPassword("Secret7");
      b.prompt.Answers.push_back(c.Password);
    }
    int pages = 0, dropped = 0;
    if (c.DropAfterPages > 0)
      b.dev.DropNext = [&] {
        if (!b.dev.Log.empty() && b.dev.Log.back().Reg >= 8000)
          ++pages;
        dropped += pages >= c.DropAfterPages ? 1 : 0;
        return pages >= c.DropAfterPages;
      };
    switch (c.Op) {
    case op_Write:
      b.sm.SM_Write_ROM(b.Image(1));
      break;
    case op_Osc:
      b.sm.SM_Osc_Start();
      break;
    case op_Read:
      b.sm.SM_Read_All();
      break;
    }
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), c.Expected);
    ASSERT_FALSE(b.dev.Log.empty());
    EXPECT_EQ(b.dev.Log.back() == Cmd(512), c.Restart);
    EXPECT_EQ(refused, c.Restart);
    EXPECT_EQ(deviceError, c.DeviceError);
    EXPECT_FALSE(b.sm.SM_Refused());
    if (c.DropAfterPages > 0) {
      // The lost page's three attempts and nothing after them (lost requests are not
      // in the device's log; a restart would have been lost as well).
      EXPECT_EQ(dropped, 3);
      EXPECT_EQ(b.dev.Log.back().Function, 3);
      EXPECT_GE(b.dev.Log.back().Reg, 8000);
    }
    // The next operation finds the device ready.
    b.dev.FailCommand = 0;
    b.dev.DropNext = nullptr;
    b.sm.SM_Read_All();
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), "ReadAll");
  }
}

// How far a failed write's store got, as the owner reads it once the module is idle:
// lost before the store, lost at it (it may have been stored), lost after its answer.
TEST(TSensorModule, AFailedWriteTellsHowFarItsStoreGot) {
  using S = TSensorModule::TSMStoreStage;
  const auto pages = [](const TFakeSensor& d) {
    return std::count_if(d.Log.begin(), d.Log.end(),
                         [](const TFakeRequest& r) { return r.Function == 16 && r.Reg >= 8000; });
  };
  const struct {
    const char* Name;
    std::function<bool(const TFakeSensor&)> Drop; // from this request on, all are lost
    S Expected;
  } cases[] = {
      {"lost at the fifth page", [&](const TFakeSensor& d) { return pages(d) == 4; },
       S::sst_Not_Sent},
      {"lost at the store", [&](const TFakeSensor& d) { return pages(d) == 16; }, S::sst_Sent},
      {"lost after the store's answer",
       [](const TFakeSensor& d) { return !d.Log.empty() && d.Log.back() == Cmd(256); },
       S::sst_Acknowledged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBench b;
    b.dev.DropNext = [&] { return c.Drop(b.dev); };
    b.sm.SM_Write_ROM(b.Image(1));
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), "Error 2");
    EXPECT_EQ(b.sm.SM_Store_Stage(), c.Expected);
    // The next operation starts afresh.
    b.dev.DropNext = nullptr;
    b.sm.SM_Read_All();
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.sm.SM_Store_Stage(), S::sst_Not_Sent);
  }
  TBench b;
  b.sm.SM_Write_ROM(b.Image(1));
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.sm.SM_Store_Stage(), TSensorModule::sst_Acknowledged);
}

TEST(TSensorModule, LateDeviceIsWaitedForWithACountdown) {
  TBench b;
  b.dev.AnswerFrom = b.rt.Now() + 10s;
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return b.view.BtnEnabled; }, 5s));
  EXPECT_EQ(b.view.Lines[1], "Reconnect device...");
  EXPECT_EQ(b.view.Mode, bm_Cancel);
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.events.back(), "ReadAll");
  EXPECT_EQ(b.sm.ROM, b.dev.Memory);
  for (const char* line : {"line1 Reconnect device... 30 sec", "line1 Reconnect device... 29 sec",
                           "line1 Reconnect device... 22 sec"})
    EXPECT_TRUE(b.view.HasLine(line)) << line;
  EXPECT_FALSE(b.view.HasLine("line1 Reconnect device... 18 sec"));
}

TEST(TSensorModule, NoDeviceFailsAfterTheWholeWait) {
  TBench b;
  b.dev.Silent = true;
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return b.view.BtnEnabled; }, 5s));
  const TMillis waitBegan = b.rt.Elapsed();
  ASSERT_TRUE(b.RunToIdle());
  const TMillis waited = b.rt.Elapsed() - waitBegan;
  EXPECT_GE(waited, 30s);
  EXPECT_LE(waited, 32s);
  EXPECT_EQ(b.events.back(), "Error 1");
  EXPECT_TRUE(b.view.HasLine("line1 Reconnect device... 0 sec"));
  EXPECT_EQ(b.view.Lines[1], "Connect device...Error");
  EXPECT_EQ(b.view.Lines[2], "Operation failed");
  EXPECT_TRUE(b.view.Messages.empty());
  EXPECT_FALSE(b.port->Open);
}

TEST(TSensorModule, ConnectFailuresAreErrorOne) {
  {
    SCOPED_TRACE("device answers, not ready");
    TBench b;
    b.dev.Control.Status = 0;
    b.sm.SM_Read_All();
    ASSERT_TRUE(b.RunToIdle(5s));
    EXPECT_EQ(b.events.back(), "Error 1");
  }
  {
    SCOPED_TRACE("port cannot be opened");
    TBench b;
    b.port->OpenError = EACCES;
    b.sm.SM_Read_All();
    ASSERT_TRUE(b.RunToIdle(5s));
    EXPECT_EQ(b.events.back(), "Error 1");
    EXPECT_EQ(b.view.Lines[1], "Connect device...Error");
    EXPECT_EQ(b.view.Lines[2], "Operation failed");
    EXPECT_EQ(b.sm.MB.ComPort().LastRSError().sysError, EACCES);
  }
}

TEST(TSensorModule, CancelDuringTheWaitClosesTheDialogAndReportsOnce) {
  TBench b;
  b.dev.Silent = true;
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return b.view.BtnEnabled; }, 5s));
  b.rt.Advance(3s);
  ASSERT_TRUE(b.view.Click());
  ASSERT_TRUE(b.RunToIdle(2s));
  EXPECT_FALSE(b.view.Shown);
  EXPECT_EQ(b.view.Messages, std::vector<std::string>{"Connection error"});
  // The owner stays locked until the operation has ended, its error box included.
  EXPECT_EQ(b.events, (std::vector<std::string>{"Lock", "Error 4", "Unlock"}));
  // The wait is over: nothing more is reported later.
  b.rt.Advance(40s);
  EXPECT_EQ(b.events.size(), 3u);
}

TEST(TSensorModule, LostReplyMidReadIsATransmissionError) {
  TBench b;
  int pages = 0;
  b.dev.DropNext = [&] {
    const auto& log = b.dev.Log;
    if (!log.empty() && log.back().Reg >= 8000)
      ++pages;
    return pages >= 5;
  };
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.events.back(), "Error 2");
  EXPECT_EQ(b.view.Lines[2], "Data transmission...Error");
  EXPECT_EQ(b.view.Lines[3], "Operation failed");
  EXPECT_FALSE(b.port->Open);
  // The next operation runs normally.
  b.dev.DropNext = nullptr;
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.events.back(), "ReadAll");
}

TEST(TSensorModule, PortFailureWhileSendingEndsTheOperation) {
  TBench b;
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return b.dev.Log.size() >= 4; }, 10s));
  b.port->WriteLimit = 0; // the cable is pulled
  bool thrown = false;
  for (int i = 0; i < 100 && b.sm.SM_Status() != st_SM_Idle; ++i) {
    try {
      b.rt.Advance(10ms);
    } catch (const EqeRS232_Error& e) {
      thrown = true;
      EXPECT_EQ(e.ErrorCodeRS232(), qeRS232_WRITE_ERROR);
    }
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(b.sm.SM_Status(), st_SM_Idle);
  EXPECT_EQ(b.events.back(), "Error 2");
}

TEST(TSensorModule, OscilloscopeStreamsAtHighRateAndStopsCleanly) {
  TBench b;
  TDACTestData early;
  early.LowLevel = 1;
  b.sm.SetSM_DAC_Test_Data(early); // no stream yet: dropped when the stream is set up
  b.sm.SetSM_Osc_Control_Data({3, 300, 258});
  int frames = 0;
  b.sm.SetOn_SM_Osc_Read([&](TSensorModule&) { ++frames; });
  b.sm.SM_Osc_Start();
  EXPECT_EQ(b.view.Caption, "Connect");
  EXPECT_EQ(b.sm.SM_Trans_Mode(), md_TrOsc);
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return frames >= 5; }, 20s));
  EXPECT_EQ(b.events, (std::vector<std::string>{"Lock", "OscConnected", "Unlock"}));
  EXPECT_FALSE(b.view.Shown);
  EXPECT_EQ(b.port->Line.BaudRate, 57600u);
  EXPECT_EQ(b.dev.DACWrites, 0);
  EXPECT_EQ(b.sm.SM_Osc_Meas_Data().ADC.Size, 200);
  EXPECT_EQ(b.sm.SM_Osc_Meas_Data().ADC.Data[0], 1000 + frames - 1);

  const std::vector<TFakeRequest> setup(b.dev.Log.begin(), b.dev.Log.begin() + 26);
  EXPECT_EQ(setup, Seq(Rd(0, 16), Rd(0, 16), Rd(200, 48), Cmd(768), Rd(0, 16), Cmd(1536), Rd(0, 16),
                       Rd(0, 16), Rd(16, 16), Pages(3), Cmd(1024)));
  EXPECT_EQ(b.sm.RAM.Data.USS_Temperature, 21.5f);

  TDACTestData dac;
  dac.LowLevel = 0x1234;
  dac.PointsCount = 2;
  dac.Step = 7;
  dac.Points_X[0] = 10;
  dac.Points_X[1] = 20;
  b.sm.SetSM_DAC_Test_Data(dac);
  const int before = frames;
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return frames >= before + 3; }, 5s));
  EXPECT_EQ(b.dev.DACWrites, 1);
  EXPECT_EQ(b.dev.DACTest, DAC_Test_Block(dac));

  b.sm.SM_Osc_Stop();
  EXPECT_EQ(b.sm.SM_Status(), st_SM_Idle);
  EXPECT_FALSE(b.port->Open);
  EXPECT_EQ(b.sm.MB.ComPort().Properties().BaudRate(), 19200u);
  const std::size_t requests = b.dev.Log.size();
  b.rt.Advance(2s);
  EXPECT_EQ(b.dev.Log.size(), requests);
  EXPECT_EQ(b.events.back(), "Unlock");
}

// The stream alone (qorctl osc) reads no page of the configuration memory and sends no
// reload: its frames come the same, seconds sooner.
TEST(TSensorModule, TheStreamAloneReadsNoConfiguration) {
  TBench b;
  int frames = 0;
  b.sm.SetOn_SM_Osc_Read([&](TSensorModule&) { ++frames; });
  b.sm.SM_Osc_Start_Frames();
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return frames >= 3; }, 20s));
  EXPECT_EQ(b.events, (std::vector<std::string>{"Lock", "OscConnected", "Unlock"}));
  EXPECT_EQ(b.port->Line.BaudRate, 57600u);
  for (const TFakeRequest& r : b.dev.Log)
    EXPECT_LT(r.Reg, ROM_PAGE_REG) << r.Reg; // no page of the configuration memory
  EXPECT_EQ(b.dev.Commands,
            (std::vector<std::uint16_t>{RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Config),
                                        RAM_Command_Value(TRAMCommand::cm_SM_Cmd_Osc_Start)}));
  // Who the sensor is, for the recording's header, was read all the same.
  EXPECT_EQ(b.sm.RAM.Control.Main_ID, b.dev.Control.Main_ID);
  EXPECT_EQ(b.sm.RAM.Control.Config_ID, b.dev.Control.Config_ID);
  EXPECT_EQ(b.sm.RAM_Ext.Dev_SN, b.dev.Ext.Dev_SN);
  b.sm.SM_Osc_Stop();
  EXPECT_EQ(b.sm.SM_Status(), st_SM_Idle);
}

// Stop at every stage of the oscilloscope's connection, at either pace, with the request
// of that stage on the line or just answered: the stop is quiet, and the device ends in
// its normal state. It was restarted exactly when the configuration command went out and
// the oscilloscope start did not (after it, the device talks at the stream's rate and
// leaves that mode by itself; a restart at the normal rate would not be heard).
TEST(TSensorModule, StopAtEveryStageOfTheConnectionLeavesTheDeviceNormal) {
  const auto sent = [](const TFakeSensor& d, std::uint16_t value) {
    return std::count(d.Log.begin(), d.Log.end(), Cmd(value)) > 0;
  };
  for (const bool frames : {false, true})
    for (const TSMPace pace : {pc_SM_Line, pc_SM_Timer})
      for (std::size_t stage = 0;; ++stage) {
        bool past = false; // the stage after the first frame was asked for
        for (const bool answered : {false, true}) {
          SCOPED_TRACE(std::string(frames ? "stream alone" : "stream") +
                       (pace == pc_SM_Line ? ", line pace" : ", timer pace") + ", request " +
                       std::to_string(stage) + (answered ? " answered" : " on the line"));
          TBench b;
          b.sm.SetSM_Pace(pace);
          int frameCount = 0;
          b.sm.SetOn_SM_Osc_Read([&](TSensorModule&) { ++frameCount; });
          if (frames)
            b.sm.SM_Osc_Start_Frames();
          else
            b.sm.SM_Osc_Start();
          ASSERT_TRUE(b.rt.AdvanceUntil([&] { return b.dev.Log.size() >= stage; }, 20s, 1ms));
          if (answered)
            b.rt.Advance(1ms);
          past = frameCount > 0;
          const bool expectRestart = sent(b.dev, 768) && !sent(b.dev, 1024);
          b.sm.SM_Osc_Stop();
          ASSERT_TRUE(b.RunToIdle(10s));
          EXPECT_FALSE(b.sm.SM_Stopping());
          EXPECT_EQ(std::count_if(b.events.begin(), b.events.end(),
                                  [](const std::string& e) { return e.starts_with("Error"); }),
                    0);
          EXPECT_EQ(!b.dev.Commands.empty() && b.dev.Commands.back() == 512, expectRestart);
          EXPECT_FALSE(b.port->Open);
          EXPECT_EQ(b.sm.MB.ComPort().Properties().BaudRate(), 19200u);
          // Nothing more goes out; the oscilloscope mode ends by itself.
          const std::size_t requests = b.dev.Log.size();
          b.rt.Advance(4s);
          EXPECT_EQ(b.dev.Log.size(), requests);
          EXPECT_TRUE(b.dev.Normal());
        }
        if (past)
          break;
      }
}

// The device may take a while to listen at the stream's rate after it acknowledged the
// oscilloscope start: the first frame comes as soon as it does (no fixed wait before
// it), at either pace; one that never does fails the stream after the time the fixed
// wait and the request's attempts allowed before.
TEST(TSensorModule, TheStreamBeginsAsSoonAsTheDeviceHasSwitched) {
  for (const TSMPace pace : {pc_SM_Line, pc_SM_Timer})
    for (const TMillis switchTime : {0ms, 250ms, 1000ms, 3500ms, 10000ms}) {
      SCOPED_TRACE(std::to_string(switchTime.count()) + " ms, " +
                   (pace == pc_SM_Line ? "line pace" : "timer pace"));
      TBench b;
      b.sm.SetSM_Pace(pace);
      b.dev.OscSwitch = switchTime;
      std::optional<TSteadyTime> connected, first;
      b.sm.SetOn_SM_Osc_Connected([&](TSensorModule&) {
        b.events.emplace_back("OscConnected");
        connected = b.rt.Now();
      });
      b.sm.SetOn_SM_Osc_Read([&](TSensorModule&) {
        if (!first)
          first = b.rt.Now();
      });
      b.sm.SM_Osc_Start_Frames();
      const bool never = switchTime > 5s;
      ASSERT_TRUE(
          b.rt.AdvanceUntil([&] { return first || b.sm.SM_Status() == st_SM_Idle; }, 20s, 1ms));
      ASSERT_TRUE(connected);
      if (never) {
        EXPECT_FALSE(first);
        EXPECT_EQ(b.events.back(), "Error 2");
        const TMillis waited = std::chrono::duration_cast<TMillis>(b.rt.Now() - *connected);
        EXPECT_GE(waited, SM_OSC_SWITCH_WAIT + 3s);
        EXPECT_LT(waited, SM_OSC_SWITCH_WAIT + 4s);
        continue;
      }
      ASSERT_TRUE(first);
      const TMillis took = std::chrono::duration_cast<TMillis>(*first - *connected);
      // (The device's time counts from the command, the module's from its answer.)
      EXPECT_GE(took, switchTime - 5ms);
      EXPECT_LE(took, switchTime + 200ms);
      // Then the stream goes on at its own pace, with the ordinary attempts per request.
      const int before = b.dev.Frames;
      b.rt.Advance(1s);
      EXPECT_GE(b.dev.Frames - before, 8);
      EXPECT_EQ(b.sm.MB.MBErrorRepetionCount(), 3);
      EXPECT_EQ(b.events, (std::vector<std::string>{"Lock", "OscConnected", "Unlock"}));
      b.sm.SM_Osc_Stop();
    }
}

TEST(TSensorModule, StreamFailureIsShownInAMessageBox) {
  TBench b;
  int frames = 0;
  b.sm.SetOn_SM_Osc_Read([&](TSensorModule&) { ++frames; });
  b.sm.SM_Osc_Start();
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return frames >= 2; }, 20s));
  b.dev.Silent = true;
  ASSERT_TRUE(b.RunToIdle(10s));
  EXPECT_EQ(b.events.back(), "Error 2");
  EXPECT_EQ(b.view.Messages, std::vector<std::string>{"Connection error"});
  EXPECT_FALSE(b.port->Open);
  EXPECT_EQ(b.sm.MB.ComPort().Properties().BaudRate(), 19200u);
}

TEST(TSensorModule, StopAtAnyTimeLeavesAnIdleModule) {
  TBench b;
  b.dev.Silent = true;
  b.sm.SM_Read_All();
  b.rt.Advance(2s);
  b.sm.SM_Osc_Stop();
  EXPECT_EQ(b.sm.SM_Status(), st_SM_Idle);
  EXPECT_FALSE(b.port->Open);
  b.rt.Advance(40s);
  EXPECT_EQ(b.sm.SM_Status(), st_SM_Idle);
  EXPECT_EQ(std::count(b.events.begin(), b.events.end(), "Error 1"), 0);
  // Stopping an idle module keeps the baud rate its owner has set since.
  b.sm.MB.ComPort().Properties().SetBaudRate(9600);
  b.sm.SM_Osc_Stop();
  EXPECT_EQ(b.sm.MB.ComPort().Properties().BaudRate(), 9600u);
}

TEST(TSensorModule, ReadStatusReadsTheThreeBlocksWithoutACommand) {
  TBench b;
  b.dev.Data.USS_Time = 0.0042f;
  b.dev.Ext.FW_Cnt = 2;
  b.dev.Ext.CF_Time = 1690000000;
  b.sm.SetOn_SM_Read_Status([&](TSensorModule&) { b.events.emplace_back("Status"); });
  b.sm.SM_Read_Status();
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.events, (std::vector<std::string>{"Lock", "Status"}));
  EXPECT_EQ(b.view.Caption, "Read status");
  EXPECT_EQ(b.sm.RAM.Control, b.dev.Control);
  EXPECT_EQ(b.sm.RAM.Data, b.dev.Data);
  EXPECT_EQ(b.sm.RAM_Ext.Dev_SN, b.dev.Ext.Dev_SN);
  EXPECT_EQ(b.sm.RAM_Ext.FW_Cnt, 2);
  EXPECT_EQ(b.sm.RAM_Ext.CF_Time, 1690000000u);
  // The device keeps measuring: no command reached it, and the port is closed again.
  EXPECT_TRUE(b.dev.Commands.empty());
  EXPECT_FALSE(b.port->Open);
}

TEST(TSensorModule, AShorterReconnectWaitGivesUpSooner) {
  TBench b;
  b.dev.Silent = true;
  b.sm.SetSM_Reconnect_Wait(2);
  const TSteadyTime start = b.rt.Now();
  b.sm.SM_Read_Status();
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.events.back(), "Error 1");
  EXPECT_LT(b.rt.Now() - start, TMillis(10s));
  EXPECT_EQ(b.view.Lines[1], "Connect device...Error");
}

// The idle event ends every operation, done or failed, after the operation's own event,
// with the module idle: an owner can chain the next operation there (a backup read,
// then the write), and a refused store still ends in it.
TEST(TSensorModule, IdleEndsEveryOperationAndTheNextCanStartThere) {
  TBench b;
  int idles = 0;
  b.sm.SetOn_SM_Idle([&](TSensorModule& m) {
    b.events.push_back("Idle");
    EXPECT_EQ(m.SM_Status(), st_SM_Idle);
    if (++idles == 1)
      m.SM_Write_ROM(b.Image(5));
  });
  b.dev.FailCommand = 1; // the store is refused
  b.dev.FailError = 5;
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.RunToIdle());
  ASSERT_TRUE(b.rt.AdvanceUntil([&] { return idles == 2; }, 120s, 5ms));
  EXPECT_EQ(b.events,
            (std::vector<std::string>{"Lock", "ReadAll", "Idle", "Lock", "Error 2", "Idle"}));
  EXPECT_TRUE(b.Wrote(8000));
}

// ---- The pace of the steps ----

// When the master met each request and each good reply, for the gaps between them.
struct TFrameTimes final : IMBObserver {
  struct TFrame {
    TMBFrameKind Kind;
    TSteadyTime Time;
  };
  std::vector<TFrame> Frames;
  void OnMBFrame(const TMBFrameEvent& e) override {
    if (e.Kind == mf_Request || e.Kind == mf_Reply)
      Frames.push_back({e.Kind, e.Time});
  }
  // From each good reply to the request that follows it.
  std::vector<TMillis> Gaps() const {
    std::vector<TMillis> g;
    for (std::size_t i = 1; i < Frames.size(); ++i)
      if (Frames[i - 1].Kind == mf_Reply && Frames[i].Kind == mf_Request)
        g.push_back(std::chrono::duration_cast<TMillis>(Frames[i].Time - Frames[i - 1].Time));
    return g;
  }
};

TEST(TSensorModule, AtTheLinePaceTheNextRequestFollowsTheInterFrameSilence) {
  // 3.5 characters of 10 bits, 1.75 ms above 19200 baud; the step timer counts whole
  // milliseconds. A command that sends nothing (a check) adds a millisecond.
  const struct {
    std::uint32_t Baud;
    TMillis Silence;
  } cases[] = {{1200, 30ms}, {19200, 2ms}, {57600, 2ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Baud);
    TBench b;
    TFrameTimes times;
    b.sm.MB.SetMBObserver(&times);
    b.sm.MB.ComPort().Properties().SetBaudRate(c.Baud);
    b.sm.SM_Read_All();
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), "ReadAll");
    const std::vector<TMillis> gaps = times.Gaps();
    ASSERT_EQ(gaps.size(), b.dev.Log.size() - 1);
    EXPECT_EQ(*std::min_element(gaps.begin(), gaps.end()), c.Silence);
    EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), c.Silence + 2ms);
    EXPECT_FALSE(b.sm.SM_Pace_Fallen());
    b.sm.MB.SetMBObserver(nullptr);
  }
}

TEST(TSensorModule, TheTimerPaceAndTheExplicitWaitsStayAsTheyWere) {
  for (const TSMPace pace : {pc_SM_Line, pc_SM_Timer}) {
    SCOPED_TRACE(pace == pc_SM_Line ? "line" : "timer");
    TBench b;
    TFrameTimes times;
    b.sm.MB.SetMBObserver(&times);
    b.sm.SetSM_Pace(pace);
    b.sm.SM_Write_ROM(b.Image(3));
    ASSERT_TRUE(b.RunToIdle());
    EXPECT_EQ(b.events.back(), "WriteROM");
    // The same requests at either pace.
    EXPECT_EQ(b.dev.Log, Seq(Rd(0, 16), Rd(0, 16), Rd(200, 48), Cmd(768), Rd(0, 16), Wr(7, 3),
                             Rd(0, 16), Pages(16), Cmd(256), Rd(0, 16), Cmd(512)));
    const std::vector<TMillis> gaps = times.Gaps();
    ASSERT_EQ(gaps.size(), b.dev.Log.size() - 1);
    // The store's answer, then the one-second wait (11 ticks of the step timer), then the
    // check of the store.
    const std::size_t store = gaps.size() - 2;
    EXPECT_GE(gaps[store], 1100ms);
    EXPECT_LT(gaps[store], 1300ms);
    for (std::size_t i = 0; i < gaps.size(); ++i) {
      if (i == store)
        continue;
      if (pace == pc_SM_Line) {
        EXPECT_LE(gaps[i], 4ms) << i;
      } else {
        EXPECT_GE(gaps[i], 50ms) << i; // one step per tick, the reply within the tick
      }
    }
    b.sm.MB.SetMBObserver(nullptr);
  }
}

TEST(TSensorModule, AFailedAttemptPutsTheRestOfTheOperationOnTheTimer) {
  TBench b;
  TFrameTimes times;
  b.sm.MB.SetMBObserver(&times);
  std::vector<std::uint32_t> fallbacks;
  b.sm.SetOn_SM_Pace_Fallback(
      [&](TSensorModule&, std::uint32_t code, std::uint64_t) { fallbacks.push_back(code); });
  // The fifth page's first request is lost: a slow sensor that was not ready for it.
  int pages = 0;
  bool dropped = false;
  b.dev.DropNext = [&] {
    if (!b.dev.Log.empty() && b.dev.Log.back().Reg >= 8000)
      ++pages;
    if (pages != 4 || dropped)
      return false;
    dropped = true;
    return true;
  };
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.RunToIdle());
  ASSERT_TRUE(dropped);
  EXPECT_EQ(b.events.back(), "ReadAll");
  EXPECT_EQ(b.sm.ROM, b.dev.Memory);
  EXPECT_TRUE(b.sm.SM_Pace_Fallen());
  EXPECT_EQ(fallbacks, std::vector<std::uint32_t>{MB_ERR_TIMEOUT});
  // Line pace up to the lost request, the timer after it.
  const std::vector<TMillis> gaps = times.Gaps();
  const std::size_t lost = 8 + 4; // the replies before the fifth page
  ASSERT_GT(gaps.size(), lost);
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    if (i < lost) {
      EXPECT_LE(gaps[i], 4ms) << i;
    } else {
      EXPECT_GE(gaps[i], 50ms) << i;
    }
  }

  // The next operation starts at the line pace again.
  b.dev.DropNext = nullptr;
  times.Frames.clear();
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_FALSE(b.sm.SM_Pace_Fallen());
  const std::vector<TMillis> again = times.Gaps();
  EXPECT_LE(*std::max_element(again.begin(), again.end()), 4ms);
  EXPECT_EQ(fallbacks.size(), 1u);
  b.sm.MB.SetMBObserver(nullptr);
}

TEST(TSensorModule, ALateDeviceIsNoReasonToLeaveTheLinePace) {
  // The connect steps probe a line that was silent before them: their time-outs say
  // nothing about the pace.
  TBench b;
  b.dev.AnswerFrom = b.rt.Now() + 3s;
  int fallbacks = 0;
  b.sm.SetOn_SM_Pace_Fallback([&](TSensorModule&, std::uint32_t, std::uint64_t) { ++fallbacks; });
  b.sm.SM_Read_All();
  ASSERT_TRUE(b.RunToIdle());
  EXPECT_EQ(b.events.back(), "ReadAll");
  EXPECT_FALSE(b.sm.SM_Pace_Fallen());
  EXPECT_EQ(fallbacks, 0);
}

} // namespace
} // namespace qor
