// A scripted sensor behind the in-memory serial device: a Modbus RTU slave with the
// sensor's registers and command register, enough of them to answer every command
// sequence of the sensor module, with switches for the failures a real device shows
// (late start, silence, a wrong password, a failing command, an unknown device).
#pragma once

#include "Modbus.h"
#include "device_regs.h"
#include "fake_serial_port.h"
#include "frame_crc.h"
#include "runtime.h"

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qor::test {

struct TFakeRequest {
  std::uint8_t Function = 0;
  std::uint16_t Reg = 0;
  std::uint16_t CountOrValue = 0;
  std::uint32_t Baud = 0; // the line's rate when the request came
  bool operator==(const TFakeRequest& o) const {
    return Function == o.Function && Reg == o.Reg && CountOrValue == o.CountOrValue;
  }
  friend void PrintTo(const TFakeRequest& r, std::ostream* os) {
    *os << "{fn " << int(r.Function) << " reg " << r.Reg << " n/v " << r.CountOrValue << "}";
  }
};

class TFakeSensor {
public:
  TFakeSensor(IRuntime& rt, std::shared_ptr<TFakeSerialState> port) : FRt(rt), FPort(port) {
    Control.DPV = 4;
    Control.Main_ID = {1, 1, 77, 2, 10};
    Control.Config_ID = {1, 1, 67, 2, 16};
    Control.Status = 1;
    Data.USS_Temperature = 21.5f;
    Data.USS_Level = 1.25f;
    const std::string sn = "QOR-000042";
    std::copy(sn.begin(), sn.end(), Ext.Dev_SN.begin());
    Ext.CF_Cnt = 3;
    for (std::size_t i = 0; i < Memory.size(); ++i)
      Memory[i] = static_cast<std::uint8_t>(i * 7 + 3);
    port->OnWrite = [this](const TBytes& frame) {
      if (!FPort->Open)
        return;
      const TBytes reply = Handle(frame);
      FPort->Feed(reply);
    };
  }

  void SetPassword(std::string password) {
    Password = std::move(password);
    Control.Auth_Status = Password.empty() ? RAM_AUTH_GRANTED : RAM_AUTH_PASSWORD;
  }

  // The device's state.
  std::uint8_t Address = 1;
  T_RAM_Control Control;
  T_RAM_Data Data;
  T_RAM_Ext Ext;
  std::array<std::uint8_t, ROM_MEM_SIZE> Memory{};
  std::array<std::uint8_t, ROM_MEM_SIZE> Staged{};
  std::string Password;
  std::array<std::uint8_t, PASSWORD_SIZE> StagedPassword{};
  bool Authorized = false;
  std::array<std::uint8_t, AS_DATA_SIZE> ASData{};
  std::array<std::uint8_t, AS_DATA_SIZE> StagedAS{};
  std::array<std::uint8_t, DAC_TEST_SIZE> DACTest{};
  int DACWrites = 0;
  bool OscMode = false;
  int Frames = 0;
  // The oscilloscope mode ends after this long without a request, as the device's does;
  // the device is then in its normal state again.
  static constexpr TMillis OscIdle{3000};
  TSteadyTime OscLast{};
  // How long after the oscilloscope start the device takes to listen at the stream's
  // rate; until then it hears nothing. In that mode it hears nothing at another rate.
  TMillis OscSwitch{0};
  TSteadyTime OscReadyAt{};
  // Whether the device works normally (neither configuring nor streaming), as of now.
  bool Normal() {
    ExpireOsc();
    return Control.Status == 1 && !OscMode;
  }
  std::optional<std::uint32_t> AuthTime;

  // Behaviour.
  bool Silent = false;
  TSteadyTime AnswerFrom{};       // silent before this time
  std::uint8_t FailCommand = 0;   // this command code fails ...
  std::uint8_t FailError = 0;     // ... with this Error byte
  std::function<bool()> DropNext; // true: swallow this request

  std::vector<TFakeRequest> Log;
  // The request of every oscilloscope frame answered, in order.
  std::vector<TOscFrameRequest> OscAnswered;
  std::vector<std::uint16_t> Commands; // values written to the command register

private:
  static TBytes WithCrc(TBytes b) {
    AppendCrc16(b);
    return b;
  }
  static std::uint16_t U16(const TBytes& f, std::size_t at) {
    return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]);
  }

  // The stream byte at register-stream offset k of the register space.
  bool StreamOf(std::uint16_t reg, std::uint16_t count, TBytes& out) const {
    const auto control = RAM_Control_Encode(Control);
    const auto data = RAM_Data_Encode(Data);
    const auto ext = RAM_Ext_Encode(Ext);
    auto take = [&](std::uint16_t base, const auto& block) {
      const std::size_t from = 2u * (reg - base);
      if (reg < base || from + 2u * count > block.size())
        return false;
      out.insert(out.end(), block.begin() + static_cast<std::ptrdiff_t>(from),
                 block.begin() + static_cast<std::ptrdiff_t>(from + 2u * count));
      return true;
    };
    if (reg < RAM_DATA_REG)
      return take(RAM_CONTROL_REG, control);
    if (reg < DAC_TEST_REG)
      return take(RAM_DATA_REG, data);
    if (reg >= RAM_EXT_REG && reg < RAM_EXT_REG + RAM_EXT_REG_COUNT)
      return take(RAM_EXT_REG, ext);
    if (reg >= ROM_PAGE_REG)
      return take(ROM_PAGE_REG, Memory);
    return false;
  }

  void Command(std::uint16_t value) {
    Commands.push_back(value);
    const auto code = static_cast<std::uint8_t>(value >> 8);
    if (code == FailCommand && FailCommand != 0) {
      Control.Status = RAM_STATUS_FAILED;
      Control.Error = FailError;
      return;
    }
    const bool allowed = Password.empty() || Authorized;
    switch (code) {
    case 3:
      Control.Status = RAM_STATUS_CONFIG;
      break;
    case 1:
      if (allowed)
        Memory = Staged;
      else
        Control.Status = RAM_STATUS_FAILED, Control.Error = RAM_ERROR_AUTH;
      break;
    case 9:
      if (allowed)
        ASData = StagedAS;
      else
        Control.Status = RAM_STATUS_FAILED, Control.Error = RAM_ERROR_AUTH;
      break;
    case 2:
      Control.Status = 1;
      Authorized = false;
      Control.Auth_Status = Password.empty() ? RAM_AUTH_GRANTED : RAM_AUTH_PASSWORD;
      OscMode = false;
      break;
    case 4:
      OscMode = true;
      OscLast = FRt.Now() + OscSwitch;
      OscReadyAt = OscLast;
      break;
    default:
      break;
    }
  }

public:
  void ExpireOsc() {
    if (OscMode && FRt.Now() - OscLast >= OscIdle) {
      OscMode = false;
      Control.Status = 1;
    }
  }

  static constexpr std::uint32_t OscRate = 57600;

  TBytes Handle(const TBytes& f) {
    if (Silent || FRt.Now() < AnswerFrom || f.size() < 4 || f[0] != Address)
      return {};
    ExpireOsc();
    if (!HasValidCrc16(f) ||
        (OscMode && (FRt.Now() < OscReadyAt || FPort->Line.BaudRate != OscRate)))
      return {};
    const std::uint8_t fn = f[1];
    TFakeRequest req{fn, fn == 100 ? std::uint16_t(0) : U16(f, 2),
                     fn == 100 ? std::uint16_t(0) : U16(f, 4), FPort->Line.BaudRate};
    if (DropNext && DropNext())
      return {};
    Log.push_back(req);
    if (fn == 3) {
      TBytes stream;
      if (!StreamOf(req.Reg, req.CountOrValue, stream))
        return WithCrc({Address, 0x83, 2});
      TBytes r{Address, 3, static_cast<std::uint8_t>(stream.size())};
      r.insert(r.end(), stream.begin(), stream.end());
      return WithCrc(r);
    }
    if (fn == 6) {
      if (req.Reg == RAM_COMMAND_REG)
        Command(req.CountOrValue);
      return WithCrc(TBytes(f.begin(), f.begin() + 6));
    }
    if (fn == 16) {
      const std::uint16_t reg = req.Reg, count = req.CountOrValue;
      const std::uint8_t* p = f.data() + 7;
      auto into = [&](auto& block, std::size_t from) {
        for (std::size_t k = 0; k < 2u * count && from + k < block.size(); ++k)
          block[from + k] = p[k];
      };
      if (reg == AUTH_REG && count == AUTH_REG_COUNT) {
        Commands.push_back(U16(f, 7));
        std::array<std::uint8_t, AUTH_SIZE> block{};
        std::copy_n(p, AUTH_SIZE, block.begin());
        AuthTime = Auth_Block_Time(block);
        Authorized = Password.empty() || StagedPassword == Password_Block(Password);
        Control.Auth_Status = Authorized ? RAM_AUTH_GRANTED : RAM_AUTH_PASSWORD;
      } else if (reg == PASSWORD_REG) {
        into(StagedPassword, 0);
      } else if (reg == AS_DATA_REG) {
        into(StagedAS, 0);
      } else if (reg == DAC_TEST_REG) {
        into(DACTest, 0);
        ++DACWrites;
      } else if (reg >= ROM_PAGE_REG) {
        into(Staged, 2u * (reg - ROM_PAGE_REG));
      }
      return WithCrc(TBytes(f.begin(), f.begin() + 6));
    }
    if (fn == 100) {
      // Frames only in the oscilloscope mode (which talks at 57600 baud only).
      if (!OscMode)
        return {};
      OscLast = FRt.Now();
      if (f.size() >= 2 + OSC_REQUEST_SIZE) {
        std::array<std::uint8_t, OSC_REQUEST_SIZE> block{};
        std::copy_n(f.begin() + 2, OSC_REQUEST_SIZE, block.begin());
        TOscFrameRequest asked;
        Osc_Request_Decode(block, asked.Ctr, asked.DACMode);
        OscAnswered.push_back(asked);
      }
      TOscMeasData frame;
      frame.Table.UInt16_ADC[2] = static_cast<std::uint16_t>(Frames % 4);
      frame.ADC.Size = 200;
      for (int i = 0; i < 200; ++i)
        frame.ADC.Data[i] = 1000 + i + Frames;
      ++Frames;
      const auto payload = Osc_Reply_Block(frame);
      TBytes r{Address, 100};
      r.insert(r.end(), payload.begin(), payload.end());
      return WithCrc(r);
    }
    return WithCrc({Address, static_cast<std::uint8_t>(fn | 0x80), 1});
  }

private:
  IRuntime& FRt;
  std::shared_ptr<TFakeSerialState> FPort;
};

} // namespace qor::test
