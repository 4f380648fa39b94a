// The sensor module on real time with its real threads (serial listener, Modbus
// worker): the worker's failure report crosses threads into the module, which then
// waits for the device and completes. Run under the thread sanitizer too.
#include "fake_sensor.h"
#include "fake_sensor_dialogs.h"
#include "loop_runtime.h"
#include "sensor_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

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

// The frame observer on real time: it hears each attempt of the silent connect and
// every frame of the read that follows, while another thread reads what it holds.
TEST(TSensorModuleThreads, TheFrameObserverHearsTheWholeReadAcrossThreads) {
  struct TRecorder final : IMBObserver {
    std::mutex Lock;
    std::vector<std::pair<TMBFrameKind, std::int32_t>> Frames;
    void OnMBFrame(const TMBFrameEvent& e) override {
      std::lock_guard lock(Lock);
      Frames.emplace_back(e.Kind, e.Attempt);
    }
    std::size_t Count() {
      std::lock_guard lock(Lock);
      return Frames.size();
    }
  };
  TLoopRuntime rt;
  auto port = std::make_shared<test::TFakeSerialState>();
  test::TFakeSensor dev(rt, port);
  test::TFakePcsView view;
  test::TFakePasswordPrompt prompt;
  TSensorModule sm(rt, view, prompt, std::make_unique<test::TFakeSerialPort>(port));
  TRecorder rec;
  sm.MB.SetMBObserver(&rec);
  std::atomic<bool> done{false};
  std::size_t seen = 0;
  std::thread reader([&] {
    while (!done.load()) {
      seen = std::max(seen, rec.Count());
      std::this_thread::sleep_for(1ms);
    }
  });

  dev.Silent = true;
  sm.SM_Read_All();
  ASSERT_TRUE(rt.RunUntil([&] { return view.BtnEnabled; }, 10s));
  dev.Silent = false;
  ASSERT_TRUE(rt.RunUntil([&] { return sm.SM_Status() == st_SM_Idle; }, 20s));
  sm.MB.SetMBObserver(nullptr);
  done.store(true);
  reader.join();

  const std::vector<std::pair<TMBFrameKind, std::int32_t>> silentConnect{
      {mf_Request, 1}, {mf_Timeout, 1}, {mf_Request, 2},
      {mf_Timeout, 2}, {mf_Request, 3}, {mf_Timeout, 3}};
  ASSERT_GE(rec.Frames.size(), silentConnect.size());
  EXPECT_TRUE(std::equal(silentConnect.begin(), silentConnect.end(), rec.Frames.begin()));
  EXPECT_EQ(std::count_if(rec.Frames.begin(), rec.Frames.end(),
                          [](const auto& f) { return f.first == mf_Reply; }),
            static_cast<std::ptrdiff_t>(dev.Log.size()));
  EXPECT_EQ(rec.Frames.back().first, mf_Reply);
  EXPECT_LE(seen, rec.Frames.size());
  EXPECT_EQ(sm.ROM, dev.Memory);
}

} // namespace
} // namespace qor
