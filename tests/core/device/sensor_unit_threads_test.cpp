// The sensor module on real time with its real threads (serial listener, Modbus
// worker): the worker's failure report crosses threads into the module, which then
// waits for the device and completes. Run under the thread sanitizer too.
#include "fake_sensor.h"
#include "fake_sensor_dialogs.h"
#include "loop_runtime.h"
#include "sensor_unit.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using namespace std::chrono_literals;

TEST(TSensorModuleThreads, WorkerReportedSilenceThenALateDeviceCompletesTheRead) {
  TLoopRuntime rt;
  auto port = std::make_shared<test::TFakeSerialState>();
  test::TFakeSensor dev(rt, port);
  test::TFakePcsView view;
  test::TFakePasswordPrompt prompt;
  std::vector<std::string> events;
  TSensorModule sm(rt, view, prompt, std::make_unique<test::TFakeSerialPort>(port));
  sm.SetOn_SM_Read_All([&](TSensorModule&) { events.push_back("ReadAll"); });
  sm.SetOn_SM_Error([&](TSensorModule&, std::int32_t code) {
    events.push_back("Error " + std::to_string(code));
  });

  dev.Silent = true;
  sm.SM_Read_All();
  // The connect read fails three times; the worker's report moves on to the wait.
  ASSERT_TRUE(rt.RunUntil([&] { return view.BtnEnabled; }, 10s));
  dev.Silent = false;
  ASSERT_TRUE(rt.RunUntil([&] { return sm.SM_Status() == st_SM_Idle; }, 20s));
  EXPECT_EQ(events, std::vector<std::string>{"ReadAll"});
  EXPECT_EQ(sm.ROM, dev.Memory);
}

} // namespace
} // namespace qor
