#include "sensor_unit.h"

#include "sensor_unit_lang.h"

#include <algorithm>
#include <utility>

namespace qor {

std::string_view SMErrorTextId(std::int32_t code) {
  switch (code) {
  case SM_ERR_NOT_SUPPORTED:
    return "STR_PRC_DEVICE_NOT_SUPP";
  case SM_ERR_VERSION:
    return "STR_PRC_INCOMP_VER";
  case SM_ERR_AUTH:
    return "STR_PRC_AUTH_ERROR";
  case SM_ERR_AS_DATA:
    return "STR_PRC_ASDATA_ERROR";
  default:
    return "STR_PRC_CONNECT_ERROR";
  }
}

// ---- TSMCmdList ----

void TSMCmdList::Clear() {
  FCmdList.fill(cm_SM_None);
  FCmdListCount = 0;
}

void TSMCmdList::Add(TSMCommand Cmd) {
  if (FCmdListCount < FCmdListSize)
    FCmdList[static_cast<std::size_t>(FCmdListCount++)] = Cmd;
}

TSMCommand TSMCmdList::GetData(std::int32_t Index) const {
  return Index >= 0 && Index < FCmdListSize ? FCmdList[static_cast<std::size_t>(Index)]
                                            : cm_SM_None;
}

void TSMCmdList::SetData(std::int32_t Index, TSMCommand Cmd) {
  if (Index >= 0 && Index < FCmdListSize)
    FCmdList[static_cast<std::size_t>(Index)] = Cmd;
}

// ---- TSensorModule ----

TSensorModule::TSensorModule(IRuntime& runtime, IPcsView& pcsForm, IPasswordPrompt& passwordPrompt,
                             std::unique_ptr<ISerialPort> device)
    : MB(runtime, std::move(device)), FSMPcsForm(pcsForm), FSMPasswordPrompt(passwordPrompt),
      FTimer(runtime.CreateTimer()), FTimerWait(runtime.CreateTimer()), FRuntime(runtime),
      FOscMData(std::make_unique<TOscMeasData>()) {
  FillLangModule(FLang, SensorUnitLang());
  TqeCOMProperties& p = MB.ComPort().Properties();
  p.SetBaudRate(19200);
  p.SetByteSize(8);
  p.SetStopBits(0);
  p.SetParity(0);
  FNormalBaudRate = p.BaudRate();

  FTimer->SetInterval(FTimerInterval);
  FTimer->SetOnTimer([this] { Step(); });
  FTimerWait->SetInterval(TMillis(1000));
  FTimerWait->SetOnTimer([this] { WaitTick(); });

  MB.SetOnMBAnswer([this](TCustomModbus&, std::uint8_t f, const std::uint8_t* data,
                          std::int32_t n) { Answer(f, data, n); });
  MB.SetOnMBError(
      [this](TCustomModbus&, std::int32_t code, std::uint64_t request) { MBError(code, request); });
  MB.SetOnMBAttemptFailed([this](TCustomModbus&, std::uint32_t code, std::uint64_t request) {
    MBAttemptFailed(code, request);
  });

  FSMPcsForm.SetOnButtonClick([this](TBtnMode mode) { ButtonClick(mode); });
  FSMPcsForm.SetOnShow([this] { Notify(FOnSMLockControl); });
  // The owner's controls stay locked until an operation has really ended: a dialog
  // closed by Cancel leaves the module its last step, which may still show an error.
  // A streaming operation hands the controls back once its dialog is gone.
  FSMPcsForm.SetOnClose([this] {
    if (FSMStatus.load() == st_SM_Idle || FSMMode == md_SM_Continuous)
      Notify(FOnSMUnlockControl);
    else
      FSMUnlockPending = true;
  });
}

TSensorModule::~TSensorModule() {
  FSMPcsForm.SetOnButtonClick({});
  FSMPcsForm.SetOnShow({});
  FSMPcsForm.SetOnClose({});
  FTimer->Stop();
  FTimerWait->Stop();
  // The master's worker may still report; from here on there is nobody to tell.
  MB.SetOnMBError({});
  MB.SetOnMBAnswer({});
  MB.SetOnMBAttemptFailed({});
}

void TSensorModule::SetSM_DAC_Test_Data(const TDACTestData& v) {
  FDACTestData = v;
  FSMDACWriteTr = true;
}

void TSensorModule::SetStatusIfActive(TSMStatus status) {
  TSMStatus cur = FSMStatus.load();
  while (cur == st_SM_Start || cur == st_SM_TX || cur == st_SM_RX)
    if (FSMStatus.compare_exchange_weak(cur, status))
      return;
}

bool TSensorModule::RaiseError(std::int32_t code) {
  TSMStatus cur = FSMStatus.load();
  while (cur == st_SM_Start || cur == st_SM_TX || cur == st_SM_RX) {
    FSMError.store(code);
    if (FSMStatus.compare_exchange_weak(cur, st_SM_Error))
      return true;
  }
  return false;
}

void TSensorModule::Refuse(std::int32_t code) {
  if (RaiseError(code))
    FSMRefused = true;
}

// ---- Starting an operation ----

void TSensorModule::StartOperation(std::initializer_list<TSMCommand> commands, TSMEvent event,
                                   std::string_view captionId, TSMTransMode trMode, TSMMode mode) {
  FSMROMVerStatus = 0;
  FSMStoreStage = sst_Not_Sent;
  FSMOperationPace = FSMPace;
  FSMPaceFallen = false;
  FSMLineFreeAt = FRuntime.Now();
  FSMTrMode = trMode;
  MB.SetMBTimeout(FSMReplyTimeout);
  MB.SetMBErrorRepetionCount(3);
  FSMCmdList.Clear();
  for (TSMCommand c : commands)
    FSMCmdList.Add(c);
  FSMEventCurrent = event;
  FSMPcsForm.SetCaption(T(captionId));
  FSMMode = mode;
  // The port is closed between operations; were it not, its settings could not be read.
  if (!MB.ComPort().Active())
    FNormalBaudRate = MB.ComPort().Properties().BaudRate();
  for (int line = 1; line <= 3; ++line)
    FSMPcsForm.SetLine(line, "");
  FSMPcsForm.SetBtnMode(T("STR_PCSF_BTN_CANCEL"), bm_Cancel, false);
  FSMPcsForm.ShowCentered();
  FSMStatus.store(st_SM_Start);
  ArmStep();
}

void TSensorModule::SM_Read_All() {
  if (FSMStatus.load() != st_SM_Idle)
    return;
  StartOperation({cm_SM_Connect, cm_SM_Connect_Wait, cm_SM_Read_RAM_Control, cm_SM_Check_Ver_Lim,
                  cm_SM_Read_RAM_Ext, cm_SM_Cmd_Config, cm_SM_Check_Config, cm_SM_Cmd_Reload_ROM,
                  cm_SM_Check_No_Error, cm_SM_Read_RAM_Control, cm_SM_Read_ROM, cm_SM_Cmd_Restart},
                 ev_SM_Read_All, "STR_PCSF_CONF_READ_NAME", md_TrOther, md_SM_Locked);
}

void TSensorModule::SM_Write_ROM(TROMMemView Page) {
  if (FSMStatus.load() != st_SM_Idle)
    return;
  FSMWordBuf = ROM_Words(Page);
  StartOperation({cm_SM_Connect, cm_SM_Connect_Wait, cm_SM_Read_RAM_Control, cm_SM_Check_Ver_Ok,
                  cm_SM_Read_RAM_Ext, cm_SM_Cmd_Config, cm_SM_Check_Config, cm_SM_Check_Auth,
                  cm_SM_Write_Password, cm_SM_Cmd_Auth, cm_SM_Read_RAM_Control, cm_SM_Check_Auth,
                  cm_SM_Write_ROM, cm_SM_Cmd_Write_ROM, cm_SM_Wait_1s, cm_SM_Check_No_Error,
                  cm_SM_Cmd_Restart},
                 ev_SM_Write_ROM, "STR_PCSF_CONF_WRITE_NAME", md_TrOther, md_SM_Locked);
}

void TSensorModule::SM_Osc_Start() {
  if (FSMStatus.load() != st_SM_Idle)
    return;
  StartOperation({cm_SM_Connect, cm_SM_Connect_Wait, cm_SM_Read_RAM_Control, cm_SM_Check_Ver_Ok,
                  cm_SM_Read_RAM_Ext, cm_SM_Cmd_Config, cm_SM_Check_Config, cm_SM_Cmd_Reload_ROM,
                  cm_SM_Check_No_Error, cm_SM_Read_RAM_Control, cm_SM_Read_RAM_Data, cm_SM_Read_ROM,
                  cm_SM_Cmd_Osc_Start, cm_SM_Set_Osc_Mode, cm_SM_Osc_Request, cm_SM_Set_Norm_Mode},
                 ev_SM_None, "STR_PCSF_OSC_NAME", md_TrOsc, md_SM_Continuous);
}

void TSensorModule::SM_Osc_Start_Frames() {
  if (FSMStatus.load() != st_SM_Idle)
    return;
  StartOperation({cm_SM_Connect, cm_SM_Connect_Wait, cm_SM_Read_RAM_Control, cm_SM_Check_Ver_Ok,
                  cm_SM_Read_RAM_Ext, cm_SM_Cmd_Config, cm_SM_Check_Config, cm_SM_Read_RAM_Data,
                  cm_SM_Cmd_Osc_Start, cm_SM_Set_Osc_Mode, cm_SM_Osc_Request, cm_SM_Set_Norm_Mode},
                 ev_SM_None, "STR_PCSF_OSC_NAME", md_TrOsc, md_SM_Continuous);
}

void TSensorModule::SM_Write_AS_Data(const std::array<std::uint8_t, AS_DATA_SIZE>& PASData) {
  if (FSMStatus.load() != st_SM_Idle)
    return;
  FSMASDataWr = PASData;
  StartOperation({cm_SM_Connect, cm_SM_Connect_Wait, cm_SM_Read_RAM_Control, cm_SM_Check_Ver_Ok,
                  cm_SM_Read_RAM_Ext, cm_SM_Cmd_Config, cm_SM_Check_Config, cm_SM_Check_Auth,
                  cm_SM_Write_Password, cm_SM_Cmd_Auth, cm_SM_Read_RAM_Control, cm_SM_Check_Auth,
                  cm_SM_Write_AS_Data, cm_SM_Cmd_Write_AS_Data, cm_SM_Wait_1s, cm_SM_Check_No_Error,
                  cm_SM_Read_RAM_Control, cm_SM_Read_RAM_Ext, cm_SM_Cmd_Restart},
                 ev_SM_Write_AS_Data, "STR_PCSF_ASDATA_WRITE_NAME", md_TrOther, md_SM_Locked);
}

void TSensorModule::SM_Read_Status() {
  if (FSMStatus.load() != st_SM_Idle)
    return;
  StartOperation({cm_SM_Connect, cm_SM_Connect_Wait, cm_SM_Read_RAM_Control, cm_SM_Read_RAM_Data,
                  cm_SM_Read_RAM_Ext},
                 ev_SM_Read_Status, "STR_PCSF_STATUS_NAME", md_TrOther, md_SM_Locked);
}

void TSensorModule::SM_Osc_Stop() {
  const TSMStatus status = FSMStatus.load();
  if (status != st_SM_Idle && FSMTrMode == md_TrOsc && FSMConfigEntered && !FSMConfigDone) {
    // The device may be in its configuration state, where it would stay: the step
    // engine restarts it once the request on the line is done with. (Any other
    // operation stopped this way ends at once; its owner restarts the device.)
    FSMStopping = true;
    return;
  }
  MB.MBClose();
  Reset();
  UnlockIfPending();
}

void TSensorModule::StopWithRestart() {
  FSMCmdList.Clear();
  FSMCmdList.Add(cm_SM_Cmd_Restart);
  FSMCmdCount = 0;
  FSMRecoverError = SM_ERR_CANCELLED;
  FSMError.store(SM_ERR_NONE);
  MB.SetMBTimeout(FSMReplyTimeout);
  MB.SetMBErrorRepetionCount(3);
  FSMStatus.store(st_SM_TX);
}

// ---- The step engine ----

void TSensorModule::Step() {
  FTimer->Stop();
  switch (FSMStatus.load()) {
  case st_SM_Start:
    MB.MBOpen();
    if (MB.MBConnected()) {
      FSMCmdCount = 0;
      SetStatusIfActive(st_SM_TX);
    } else {
      // Whatever the master's open failure reported on the way, this is the error.
      FSMError.store(SM_ERR_CONNECT);
      FSMStatus.store(st_SM_Error);
    }
    ArmStep();
    break;
  case st_SM_TX:
    // A failed request is still being reported and cleared by the master's worker;
    // a request made now would be dropped.
    if (MB.MBStatus() != MB_ST_IDLE) {
      ArmStep();
      break;
    }
    if (FSMStopping && FSMRecoverError == SM_ERR_NONE && !FSMConfigDone) {
      // Stopped: the rest of the list gives way to the restart.
      StopWithRestart();
      ArmStep();
      break;
    }
    if (FSMStopping && (FSMCmdCount >= FSMCmdList.Count() || FSMRecoverError == SM_ERR_NONE)) {
      // The restart went through, or the request the stop waited for took the device
      // out of its configuration state (the oscilloscope start, after which it talks at
      // the stream's rate and leaves that mode by itself): the stop ends quietly.
      Reset();
      UnlockIfPending();
      Notify(FOnSMIdle);
      break;
    }
    if (FSMCmdCount < FSMCmdList.Count()) {
      FSMCmdCurrent.store(FSMCmdList.GetData(FSMCmdCount));
      try {
        Issue();
      } catch (...) {
        // A port that failed while a request went out: the Modbus error handler has
        // set the status, which the next tick processes; the exception itself goes
        // on to the program's general error report.
        ArmStep();
        throw;
      }
    } else if (FSMRecoverError != SM_ERR_NONE) {
      // The device is back in its normal state; now the operation's own error.
      FSMError.store(FSMRecoverError);
      FSMStatus.store(st_SM_Error);
    } else {
      Complete();
      FSMStatus.store(st_SM_Stop);
    }
    ArmStep();
    break;
  case st_SM_RX:
    if (FSMCmdCurrent.load() == cm_SM_Wait_1s) {
      if (FSMWaitCount <= 0) {
        ++FSMCmdCount;
        SetStatusIfActive(st_SM_TX);
      } else {
        --FSMWaitCount;
      }
    }
    ArmStep();
    break;
  case st_SM_Stop:
    Reset();
    UnlockIfPending();
    Notify(FOnSMIdle);
    break;
  case st_SM_Error: {
    const std::int32_t code = FSMError.load();
    if (FSMStopping && FSMRecoverError == SM_ERR_NONE) {
      // The request the stop waited for failed: the restart is tried all the same.
      StopWithRestart();
      ArmStep();
      break;
    }
    if (FSMRecoverError == SM_ERR_NONE && FSMConfigEntered && FSMRefused) {
      // A refused authorization, command or store leaves the device in its
      // configuration state reporting the failed command, and it would refuse every
      // later connection until it restarts: restart it first (one attempt), then
      // report.
      FSMRecoverError = code;
      FSMCmdList.Clear();
      FSMCmdList.Add(cm_SM_Cmd_Restart);
      FSMCmdCount = 0;
      FSMError.store(SM_ERR_NONE);
      MB.SetMBTimeout(FSMReplyTimeout);
      MB.SetMBErrorRepetionCount(3);
      FSMStatus.store(st_SM_TX);
      ArmStep();
      break;
    }
    FSMConfigLeft = FSMConfigEntered && !FSMConfigDone;
    // A restart that failed as well still reports the operation's own error; a stop
    // whose restart failed reports the line's.
    ShowError(FSMRecoverError != SM_ERR_NONE && !FSMStopping ? FSMRecoverError : code);
    Reset();
    UnlockIfPending();
    Notify(FOnSMIdle);
    break;
  }
  case st_SM_Idle:
    break;
  }
}

void TSensorModule::ArmStep() {
  const TSMStatus status = FSMStatus.load();
  TMillis interval = FStepInterval;
  if ((LinePace() || FSMOscSwitching) && status != st_SM_RX) {
    // A due command waits only for the line's silence; an ending needs no wait at all.
    interval = TMillis(1);
    if (status == st_SM_TX)
      interval = std::max(interval, std::chrono::ceil<TMillis>(FSMLineFreeAt - FRuntime.Now()));
  }
  FTimer->SetInterval(interval);
  FTimer->Start();
}

void TSensorModule::ExpectAnswer() {
  ++FSMCmdCount;
  SetStatusIfActive(st_SM_RX);
}

void TSensorModule::Sent(bool sent) {
  if (sent)
    return;
  RaiseError(MB.MBConnected() ? SM_ERR_TRANSMISSION : SM_ERR_CONNECT);
}

void TSensorModule::Issue() {
  const std::uint8_t addr = FSMDevAddr;
  auto command = [&](TRAMCommand cmd) {
    ExpectAnswer();
    const bool sent = MB.MBRegSingleWrite(addr, RAM_COMMAND_REG, RAM_Command_Value(cmd));
    if (sent &&
        (cmd == TRAMCommand::cm_SM_Cmd_Write_ROM || cmd == TRAMCommand::cm_SM_Cmd_Write_AS_Data))
      FSMStoreStage = sst_Sent;
    Sent(sent);
  };
  auto readControl = [&] {
    ExpectAnswer();
    Sent(MB.MBRegRead(addr, RAM_CONTROL_REG, RAM_CONTROL_REG_COUNT));
  };
  switch (FSMCmdCurrent.load()) {
  case cm_SM_Connect:
    FSMPcsForm.SetLine(1, T("STR_PCSF_CONNECT"));
    FSMPcsForm.DrawImage(im_Work);
    MB.SetMBTimeout(100);
    MB.SetMBErrorRepetionCount(3);
    readControl();
    break;
  case cm_SM_Connect_Wait:
    if (FSMConnected) {
      ++FSMCmdCount;
      break;
    }
    FSMWaitCount = FSMReconnectWait;
    FTimerWait->Start();
    FSMPcsForm.SetLine(1, T("STR_PCSF_RECONNECT"));
    FSMPcsForm.SetBtnMode(T("STR_PCSF_BTN_CANCEL"), bm_Cancel, true);
    FSMPcsForm.DrawImage(im_Work);
    MB.SetMBTimeout(100);
    MB.SetMBErrorRepetionCount((FSMReconnectWait + 5) * 100);
    readControl();
    break;
  case cm_SM_Read_RAM_Control:
  case cm_SM_Check_Config:
  case cm_SM_Check_No_Error:
    readControl();
    break;
  case cm_SM_Check_Ver_Ok:
    CheckVer(false);
    break;
  case cm_SM_Check_Ver_Lim:
    CheckVer(true);
    break;
  case cm_SM_Read_RAM_Data:
    ExpectAnswer();
    Sent(MB.MBRegRead(addr, RAM_DATA_REG, RAM_DATA_REG_COUNT));
    break;
  case cm_SM_Read_ROM:
    if (FSMROMPageCurrent < FSMROMPageCount) {
      FSMPcsForm.SetLine(2, T("STR_PCSF_TRANSMISION"));
      SetStatusIfActive(st_SM_RX);
      Sent(MB.MBRegRead(addr, ROM_Page_Reg(static_cast<std::size_t>(FSMROMPageCurrent)),
                        static_cast<std::uint16_t>(FSMROMPageSize / 2)));
    } else {
      ++FSMCmdCount;
    }
    break;
  case cm_SM_Write_ROM:
    if (FSMROMPageCurrent < FSMROMPageCount) {
      FSMPcsForm.SetLine(2, T("STR_PCSF_TRANSMISION"));
      SetStatusIfActive(st_SM_RX);
      const auto words = static_cast<std::size_t>(FSMROMPageSize / 2);
      Sent(MB.MBRegMultipleWrite(addr, ROM_Page_Reg(static_cast<std::size_t>(FSMROMPageCurrent)),
                                 static_cast<std::uint16_t>(words),
                                 FSMWordBuf.data() +
                                     words * static_cast<std::size_t>(FSMROMPageCurrent)));
    } else {
      ++FSMCmdCount;
    }
    break;
  case cm_SM_Cmd_Reload_ROM:
    command(TRAMCommand::cm_SM_Cmd_Reload_ROM);
    break;
  case cm_SM_Cmd_Write_ROM:
    command(TRAMCommand::cm_SM_Cmd_Write_ROM);
    break;
  case cm_SM_Cmd_Restart:
    command(TRAMCommand::cm_SM_Cmd_Restart);
    break;
  case cm_SM_Cmd_Config:
    FSMConfigEntered = true;
    command(TRAMCommand::cm_SM_Cmd_Config);
    break;
  case cm_SM_Cmd_Osc_Start:
    command(TRAMCommand::cm_SM_Cmd_Osc_Start);
    break;
  case cm_SM_Cmd_Write_AS_Data:
    command(TRAMCommand::cm_SM_Cmd_Write_AS_Data);
    break;
  case cm_SM_Wait_1s:
    FSMWaitCount = SM_WAIT_1S_TICKS;
    SetStatusIfActive(st_SM_RX);
    break;
  case cm_SM_Set_Osc_Mode:
    SetPortBaudRate(SM_OSC_BAUD_RATE, FOscTimerInterval);
    FSMStreaming = true;
    FSMOscSwitching = true;
    ++FSMCmdCount;
    FSMPcsForm.DrawImage(im_Ok);
    Notify(FOnSMOscConnected);
    FSMPcsForm.CloseDialog();
    FSMDACWriteTr = false;
    FSMDACWriteMBTr = false;
    break;
  case cm_SM_Set_Norm_Mode:
    SetPortBaudRate(FNormalBaudRate, FTimerInterval);
    ++FSMCmdCount;
    break;
  case cm_SM_Osc_Request:
    SetStatusIfActive(st_SM_RX);
    if (FSMOscSwitching) {
      // The device answers at the stream's rate once it has switched: the first request
      // asks again at short intervals until it does, for as long as the fixed wait and
      // the request's own attempts took before.
      const auto attempt =
          std::max(TMillis(MBTimeoutMin), std::chrono::ceil<TMillis>(MB.ComPort().WireTime(
                                              OSC_REQUEST_SIZE + 4 + MBOscReplySize)) +
                                              MBDeviceTurnaround) +
          MBWorkerPeriod;
      const TMillis window = SM_OSC_SWITCH_WAIT + 3 * TMillis(FSMReplyTimeout);
      MB.SetMBTimeout(MBTimeoutMin);
      MB.SetMBErrorRepetionCount(
          static_cast<std::int32_t>((window + attempt - TMillis(1)) / attempt));
    }
    if (FSMDACWriteTr) {
      FSMDACWriteMBTr = true;
      const auto regs = Block_Regs(DAC_Test_Block(FDACTestData));
      std::copy(regs.begin(), regs.end(), FSMWordBuf.begin());
      Sent(MB.MBRegMultipleWrite(addr, DAC_TEST_REG, DAC_TEST_REG_COUNT, FSMWordBuf.data()));
    } else {
      FOscRequest = {FOscCData, FOscCData_DACMode};
      const auto request = Osc_Request_Block(FOscCData, FOscCData_DACMode);
      Sent(MB.MBOscRead(addr, request.data(), static_cast<std::uint16_t>(request.size())));
    }
    break;
  case cm_SM_Read_RAM_Ext:
    ExpectAnswer();
    Sent(MB.MBRegRead(addr, RAM_EXT_REG, RAM_EXT_REG_COUNT));
    break;
  case cm_SM_Check_Auth:
    CheckAuth();
    break;
  case cm_SM_Write_Password:
    if (FSMPasswordFlag) {
      FSMPasswordFlag = false;
      const auto regs = Block_Regs(FSMPassword);
      ExpectAnswer();
      Sent(MB.MBRegMultipleWrite(addr, PASSWORD_REG, PASSWORD_REG_COUNT, regs.data()));
    } else {
      ++FSMCmdCount;
    }
    break;
  case cm_SM_Cmd_Auth: {
    FSMAuthFlag = true;
    const auto regs = Block_Regs(Auth_Block(FWallClock()));
    ExpectAnswer();
    Sent(MB.MBRegMultipleWrite(addr, AUTH_REG, AUTH_REG_COUNT, regs.data()));
    break;
  }
  case cm_SM_Write_AS_Data: {
    FSMPcsForm.SetLine(2, T("STR_PCSF_TRANSMISION"));
    const auto regs = Block_Regs(FSMASDataWr);
    ExpectAnswer();
    Sent(MB.MBRegMultipleWrite(addr, AS_DATA_REG, AS_DATA_REG_COUNT, regs.data()));
    break;
  }
  case cm_SM_None:
    // An empty entry ends nothing: skip it, as the list's count rules.
    ++FSMCmdCount;
    break;
  }
}

void TSensorModule::CheckVer(bool readOnlyAccepted) {
  const T_RAM_Control& c = RAM.Control;
  if (FOnSMCheckVer)
    FOnSMCheckVer(*this, c.DPV, c.Config_ID[3], c.Config_ID[4]);
  if (FSMROMVerStatus == 0 || (readOnlyAccepted && FSMROMVerStatus == 1))
    ++FSMCmdCount;
  else
    RaiseError(SM_ERR_VERSION);
}

void TSensorModule::CheckAuth() {
  if (FSMAuthFlag) {
    if (RAM.Control.Auth_Status == RAM_AUTH_GRANTED)
      ++FSMCmdCount;
    else
      Refuse(SM_ERR_AUTH);
    return;
  }
  if (RAM.Control.Auth_Status != RAM_AUTH_PASSWORD) {
    ++FSMCmdCount;
    return;
  }
  FSMPcsForm.HideDialog();
  std::optional<std::string> password = FSMPasswordPrompt.AskPassword(*this);
  if (password) {
    FSMPassword = Password_Block(*password);
    std::fill(password->begin(), password->end(), '\0');
    FSMPasswordFlag = true;
    ++FSMCmdCount;
  } else {
    RaiseError(SM_ERR_AUTH);
  }
  FSMPcsForm.ShowCentered();
  FSMPcsForm.ReDrawImage();
}

void TSensorModule::SetPortBaudRate(std::uint32_t baudRate, TMillis interval) {
  TqeRS232& port = MB.ComPort();
  port.StopListner();
  port.Close(qeManageErrors, qeErrorEvent);
  port.Properties().SetBaudRate(baudRate);
  port.Open(qeManageErrors, qeErrorEvent);
  port.StartListner();
  FStepInterval = interval;
}

// ---- Answers and failures ----

void TSensorModule::Answer(std::uint8_t function, const std::uint8_t* data, std::int32_t count) {
  if (FSMStatus.load() != st_SM_RX)
    return;
  // The reply is whole: the next frame may go once the line has been silent long enough.
  FSMLineFreeAt = FRuntime.Now() + MBFrameSilence(MB.ComPort());
  TakeAnswer(function, data, count);
  if (LinePace() && FSMStatus.load() != st_SM_RX)
    ArmStep();
}

void TSensorModule::TakeAnswer(std::uint8_t function, const std::uint8_t* data,
                               std::int32_t count) {
  const std::span<const std::uint8_t> answer(data, count > 0 ? static_cast<std::size_t>(count) : 0);
  (void)function;
  // Every answer that carries a block is checked before it is used; a garbled one is a
  // transmission error like a missing one.
  T_RAM_Control control;
  auto readControl = [&] { return RAM_Control_Read(answer, control) == br_Ok; };
  switch (FSMCmdCurrent.load()) {
  case cm_SM_Connect:
    MB.SetMBTimeout(FSMReplyTimeout);
    MB.SetMBErrorRepetionCount(3);
    if (readControl() && RAM_Status_Present(control.Status)) {
      FSMConnected = true;
      FSMPcsForm.SetLine(1, T("STR_PCSF_CONNECT") + T("STR_PCSF_RESULT_OK"));
    }
    SetStatusIfActive(st_SM_TX);
    break;
  case cm_SM_Connect_Wait:
    MB.SetMBTimeout(FSMReplyTimeout);
    MB.SetMBErrorRepetionCount(3);
    if (readControl() && RAM_Status_Present(control.Status)) {
      FTimerWait->Stop();
      FSMConnected = true;
      FSMPcsForm.SetLine(1, T("STR_PCSF_CONNECT") + T("STR_PCSF_RESULT_OK"));
      FSMPcsForm.SetBtnMode(T("STR_PCSF_BTN_CANCEL"), bm_Cancel, false);
      SetStatusIfActive(st_SM_TX);
    } else {
      FTimerWait->Stop();
      RaiseError(SM_ERR_CONNECT);
    }
    break;
  case cm_SM_Read_RAM_Control: {
    if (!readControl()) {
      RaiseError(SM_ERR_TRANSMISSION);
      break;
    }
    RAM.Control = control;
    bool match = true;
    for (std::size_t i = 0; i < ch_IDC.size(); ++i)
      if (ch_IDC[i] != 255 && ch_IDC[i] != control.Config_ID[i])
        match = false;
    if (match)
      SetStatusIfActive(st_SM_TX);
    else
      RaiseError(SM_ERR_NOT_SUPPORTED);
    break;
  }
  case cm_SM_Read_RAM_Data:
    if (RAM_Data_Read(answer, RAM.Data) == br_Ok)
      SetStatusIfActive(st_SM_TX);
    else
      RaiseError(SM_ERR_TRANSMISSION);
    break;
  case cm_SM_Read_ROM:
    if (ROM_Page_Read(answer, static_cast<std::size_t>(FSMROMPageCurrent), ROM) == br_Ok) {
      ++FSMROMPageCurrent;
      SetStatusIfActive(st_SM_TX);
    } else {
      RaiseError(SM_ERR_TRANSMISSION);
    }
    break;
  case cm_SM_Write_ROM:
    ++FSMROMPageCurrent;
    SetStatusIfActive(st_SM_TX);
    break;
  case cm_SM_Check_Config:
    if (readControl() && control.Status == RAM_STATUS_CONFIG)
      SetStatusIfActive(st_SM_TX);
    else
      RaiseError(SM_ERR_TRANSMISSION);
    break;
  case cm_SM_Check_No_Error:
    if (!readControl())
      RaiseError(SM_ERR_TRANSMISSION);
    else if (control.Status != RAM_STATUS_FAILED)
      SetStatusIfActive(st_SM_TX);
    else {
      FSMDeviceError = control.Error;
      if (control.Error == RAM_ERROR_AUTH)
        Refuse(SM_ERR_AUTH);
      else if (control.Error == RAM_ERROR_AS_DATA)
        Refuse(SM_ERR_AS_DATA);
      else
        Refuse(SM_ERR_TRANSMISSION);
    }
    break;
  case cm_SM_Osc_Request:
    if (std::exchange(FSMOscSwitching, false)) {
      MB.SetMBTimeout(FSMReplyTimeout);
      MB.SetMBErrorRepetionCount(3);
    }
    if (FSMDACWriteMBTr) {
      FSMDACWriteTr = false;
      FSMDACWriteMBTr = false;
    } else if (Osc_Reply_Decode(answer, *FOscMData) == br_Ok) {
      FOscMData->Request = FOscRequest;
      Notify(FOnSMOscRead);
    } else {
      RaiseError(SM_ERR_TRANSMISSION);
      break;
    }
    SetStatusIfActive(st_SM_TX);
    break;
  case cm_SM_Read_RAM_Ext:
    if (RAM_Ext_Read(answer, RAM_Ext) == br_Ok)
      SetStatusIfActive(st_SM_TX);
    else
      RaiseError(SM_ERR_TRANSMISSION);
    break;
  case cm_SM_Cmd_Write_ROM:
  case cm_SM_Cmd_Write_AS_Data:
    FSMStoreStage = sst_Acknowledged;
    SetStatusIfActive(st_SM_TX);
    break;
  case cm_SM_Cmd_Osc_Start:
  case cm_SM_Cmd_Restart:
    // Out of the configuration state: a stop needs no restart from here on.
    FSMConfigDone = true;
    SetStatusIfActive(st_SM_TX);
    break;
  default:
    // The commands and the writes: the echo is all there is to check, and the master
    // checked it.
    SetStatusIfActive(st_SM_TX);
    break;
  }
}

// Runs on the Modbus worker thread (or on the window thread for a port failure):
// status and error code only, and only for a request of the running operation.
void TSensorModule::MBError(std::int32_t code, std::uint64_t request) {
  std::lock_guard lock(FMBErrorLock);
  if (request < FSMFirstRequest)
    return;
  // The device answered, but the line is not what the echo option says: waiting for
  // the device to come up cannot mend that.
  if (code == static_cast<std::int32_t>(MB_ERR_NO_ECHO)) {
    RaiseError(SM_ERR_TRANSMISSION);
    return;
  }
  switch (FSMCmdCurrent.load()) {
  case cm_SM_Connect:
    // Connect_Wait waits for the device.
    SetStatusIfActive(st_SM_TX);
    break;
  case cm_SM_Connect_Wait:
    SetStatusIfActive(st_SM_RX);
    break;
  default:
    RaiseError(SM_ERR_TRANSMISSION);
    break;
  }
}

// Window thread. A failed attempt at the line pace may mean a sensor that needs more
// time between frames than the line does: the rest of the operation goes on the timer.
// The connect steps are left out: they probe a line that was silent before them.
void TSensorModule::MBAttemptFailed(std::uint32_t code, std::uint64_t request) {
  if (!LinePace() || request < FSMFirstRequest || FSMStatus.load() == st_SM_Idle)
    return;
  const TSMCommand cmd = FSMCmdCurrent.load();
  if (cmd == cm_SM_Connect || cmd == cm_SM_Connect_Wait)
    return;
  FSMPaceFallen = true;
  if (FOnSMPaceFallback)
    FOnSMPaceFallback(*this, code, request);
}

void TSensorModule::WaitTick() {
  if (FSMCmdCurrent.load() != cm_SM_Connect_Wait || FSMStatus.load() != st_SM_RX) {
    FTimerWait->Stop();
    return;
  }
  FSMPcsForm.SetLine(1, T("STR_PCSF_RECONNECT") + " " + std::to_string(FSMWaitCount) + " " +
                            T("STR_PCSF_SECOND"));
  if (FSMWaitCount <= 0) {
    FTimerWait->Stop();
    MB.MBReset();
    FSMPcsForm.SetLine(1, T("STR_PCSF_CONNECT") + T("STR_PCSF_RESULT_ERROR"));
    RaiseError(SM_ERR_CONNECT);
  } else {
    --FSMWaitCount;
  }
}

void TSensorModule::ButtonClick(TBtnMode mode) {
  if (mode == bm_Cancel)
    RaiseError(SM_ERR_CANCELLED);
  FSMPcsForm.CloseDialog();
}

// ---- Endings ----

void TSensorModule::Complete() {
  FSMPcsForm.DrawImage(im_Ok);
  FSMPcsForm.SetLine(2, T("STR_PCSF_TRANSMISION") + T("STR_PCSF_RESULT_OK"));
  FSMPcsForm.SetLine(3, T("STR_PCSF_COMPLETE"));
  FSMPcsForm.SetBtnMode(T("STR_PCSF_BTN_OK"), bm_OK, true);
  switch (FSMEventCurrent) {
  case ev_SM_Read_All:
    Notify(FOnSMReadAll);
    break;
  case ev_SM_Write_ROM:
    Notify(FOnSMWriteROM);
    break;
  case ev_SM_Write_AS_Data:
    Notify(FOnSMWriteASData);
    break;
  case ev_SM_Read_Status:
    Notify(FOnSMReadStatus);
    break;
  case ev_SM_None:
    break;
  }
}

void TSensorModule::ShowError(std::int32_t code) {
  if (FSMPcsForm.Visible()) {
    FSMPcsForm.DrawImage(im_Error);
    const std::string connectError = T("STR_PCSF_CONNECT") + T("STR_PCSF_RESULT_ERROR");
    switch (code) {
    case SM_ERR_CONNECT:
      FSMPcsForm.SetLine(1, connectError);
      FSMPcsForm.SetLine(2, T("STR_PCSF_FAILED"));
      break;
    case SM_ERR_NOT_SUPPORTED:
    case SM_ERR_VERSION:
    case SM_ERR_AUTH:
    case SM_ERR_AS_DATA:
      FSMPcsForm.SetLine(1, connectError);
      FSMPcsForm.SetLine(2, T(SMErrorTextId(code)));
      FSMPcsForm.SetLine(3, T("STR_PCSF_FAILED"));
      break;
    case SM_ERR_CANCELLED:
      break;
    default:
      FSMPcsForm.SetLine(2, T("STR_PCSF_TRANSMISION") + T("STR_PCSF_RESULT_ERROR"));
      FSMPcsForm.SetLine(3, T("STR_PCSF_FAILED"));
      break;
    }
    FSMPcsForm.SetBtnMode(T("STR_PCSF_BTN_OK"), bm_OK, true);
  } else {
    FSMPcsForm.ShowErrorMessage(T("STR_PRC_CONNECT_ERROR"));
  }
  if (FOnSMError)
    FOnSMError(*this, code);
}

void TSensorModule::UnlockIfPending() {
  if (std::exchange(FSMUnlockPending, false))
    Notify(FOnSMUnlockControl);
}

void TSensorModule::Reset() {
  // Only an operation changes the baud rate; an idle module leaves the owner's setting.
  const bool operating = FSMStatus.load() != st_SM_Idle;
  MB.MBReset();
  FTimer->Stop();
  FTimerWait->Stop();
  MB.MBClose();
  if (operating && !MB.ComPort().Active())
    MB.ComPort().Properties().SetBaudRate(FNormalBaudRate);
  FStepInterval = FTimerInterval;
  FTimer->SetInterval(FTimerInterval);
  FSMCmdList.Clear();
  FSMCmdCount = 0;
  FSMCmdCurrent.store(cm_SM_None);
  FSMTrMode = md_TrNo;
  FSMEventCurrent = ev_SM_None;
  FSMROMPageCurrent = 0;
  FSMConnected = false;
  FSMPasswordFlag = false;
  // The password is needed for one operation only; it does not linger in memory.
  FSMPassword.fill(0);
  FSMAuthFlag = false;
  FSMConfigEntered = false;
  FSMConfigDone = false;
  FSMConfigLeft = false;
  FSMStopping = false;
  FSMStreaming = false;
  FSMOscSwitching = false;
  FSMRefused = false;
  FSMDeviceError = 0;
  FSMRecoverError = SM_ERR_NONE;
  std::lock_guard lock(FMBErrorLock);
  // A report still on its way from the worker belongs to the operation just ended.
  FSMFirstRequest = MB.MBRequestId() + 1;
  FSMError.store(SM_ERR_NONE);
  FSMStatus.store(st_SM_Idle);
}

} // namespace qor
