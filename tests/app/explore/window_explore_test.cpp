// The window explorer: from a seed, random sequences of what a user can do in one
// window (click any enabled button, tab or check box, choose in any enabled list, type
// valid and invalid text into any enabled field, drag on a chart, press Enter or Escape,
// answer dialogs, close and reopen), in process and on real time against the real
// qor-sensor-sim, interleaved with what happens to the line (faults switched on and off
// by restarting the simulator, a late start, the simulator killed and started again).
// After every step CheckInvariants checks what must always hold.
//
// QOR_EXPLORE_SECONDS (default 20) bounds a run, QOR_EXPLORE_SEED (default 1) chooses
// it, QOR_EXPLORE_STEPS stops after that many actions (a replay up to a failure), and
// QOR_EXPLORE_STRICT=1 fails on the known faults too. A failure prints its seed and
// every action up to it; each action is also written, as it happens, to
// explore-WINDOW-SEED.actions in the working folder, so that a crash leaves its list.
// The choices follow from the seed alone; what the windows make of them also depends
// on time (operations run on real timers), so a replay walks the same actions and
// almost always reaches the same state.
#include "ConfStringGridExt.h"
#include "Edit_Float.h"
#include "Edit_Int.h"
#include "Edit_Num.h"
#include "ROM.h"
#include "conf_charact_form.h"
#include "conf_compare_form.h"
#include "conf_logic.h"
#include "conf_main.h"
#include "device_regs.h"
#include "main_start_form.h"
#include "osc_control_panel.h"
#include "osc_main.h"
#include "osc_panel.h"
#include "plot_widget.h"
#include "qor_application.h"
#include "rom_defaults.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "sim_process.h"
#include "start_switches.h"
#include "test_config_dir.h"
#include "tool_accel_form.h"
#include "util_settings.h"
#include "util_settings_form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace qor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double EnvDouble(const char* name, double fallback) {
  const QByteArray v = qgetenv(name);
  bool ok = false;
  const double d = v.toDouble(&ok);
  return ok ? d : fallback;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Name(const QObject* o) {
  if (!o)
    return "(none)";
  const QString n = o->objectName();
  return n.isEmpty() ? std::string(o->metaObject()->className()) : n.toStdString();
}

// Whether a number field's text reads back as the value it holds (in single precision:
// a whole-number field may hold a parameter that has it, with a fraction it then shows).
bool TextHoldsValue(const TEditNumBase& e) {
  const TNumParsed back =
      ParseNumberField(e.text().toStdString(), {TNumKind::Real, -HUGE_VAL, HUGE_VAL, true});
  return back.Refusal == TNumRefusal::None &&
         static_cast<float>(back.Value) == static_cast<float>(e.HeldValue());
}

int ThreadCount() {
  std::error_code ec;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

// ---------------------------------------------------------------- the simulator

// The simulator as the explorer drives it: started with or without faults, killed,
// started again; its log (--verbose) read as it comes, so that the explorer knows its
// mode, what it stored and when the last request arrived.
class TSimDriver {
public:
  explicit TSimDriver(std::filesystem::path dir) : FDir(std::move(dir)) {}
  ~TSimDriver() { Stop(); }

  const std::filesystem::path& Memory() const { return FMemory; }
  bool Alive() const { return FSim != nullptr; }

  // Starts it; returns what was started, for the action list.
  std::string Start(std::mt19937_64& rng) {
    Stop();
    std::vector<std::string> args{
        "--com",     "99",        "--memory",    FMemory.string(), "--serial",
        "QOR-EXP-1", "--verbose", "--wire-time", "--seed",         std::to_string(rng() % 100000)};
    std::string faults;
    auto add = [&](const std::string& name, const std::string& value) {
      args.push_back(name);
      args.push_back(value);
      faults += " " + name + " " + value;
    };
    switch (rng() % 12) {
    case 0:
      add("--drop-rate", "0.03");
      break;
    case 1:
      add("--corrupt-rate", "0.03");
      break;
    case 2:
      add("--garbage-rate", "0.05");
      break;
    case 3:
      add("--delay-ms", std::to_string(20 + rng() % 120));
      break;
    case 4:
      add("--late-start", std::to_string(1 + rng() % 3));
      break;
    case 5: {
      static const char* const Commands[] = {"1:2", "3:1", "4:1", "9:3"};
      add("--fail-command", Commands[rng() % 4]);
      break;
    }
    default:
      break; // a clean line
    }
    FClean = faults.empty();
    // The sensor as mounted: mostly upright, now and then tilted or lying on its side
    // (where the inclinometer's horizontal angles are the hardest to compute).
    if (rng() % TiltOneIn == 0) {
      static const char* const Tilts[] = {"90,0", "0,-90", "-90,0", "0,90", "30,-20"};
      add("--tilt", Tilts[rng() % std::size(Tilts)]);
    }
    ++FGeneration;
    FSim = std::make_unique<sim::TSim>(args, FDir);
    if (!FSim->Ready()) {
      FSim.reset();
      return "sim start FAILED" + faults;
    }
    FOscMode = false;
    FConfigMode = false;
    FLastOsc.reset();
    return "sim start" + (faults.empty() ? std::string(" (clean)") : faults);
  }
  void Kill() {
    if (!FSim)
      return;
    Drain();
    FSim->Stop(SIGKILL);
    ++FGeneration;
    // A killed simulator cannot take its port name away with it, and the name would lead
    // on to its pseudo-terminal's number, which the system soon hands to another
    // program's terminal (another simulator, where several runs share the machine): the
    // window would then write to that one, and show the write as done (seeds 1213740 and
    // 1213742). The name goes with the simulator, as a serial adapter's goes when it is
    // pulled out.
    std::error_code ec;
    const auto link = FDir / "ports" / FSim->Com();
    if (!FSim->Com().empty() && std::filesystem::read_symlink(link, ec) == FSim->Device() && !ec)
      std::filesystem::remove(link, ec);
    FSim.reset();
    FOscMode = false;
    FConfigMode = false;
  }
  void Stop() {
    if (!FSim)
      return;
    Drain();
    FSim->Stop();
    FSim.reset();
    FOscMode = false;
  }

  // Reads the log that has arrived; the pipe must not fill, or the simulator stops.
  void Drain() {
    if (!FSim)
      return;
    while (auto line = FSim->ReadLineNow())
      Take(*line);
  }

  // One start in so many has the sensor tilted (the inclinometer's runs: more often).
  int TiltOneIn = 3;
  bool OscMode() const { return FOscMode; }
  // Whether the line is clean (no fault switched on), and which simulator runs (each
  // start and kill counts): an operation that saw one clean simulator throughout had a
  // line that lost nothing.
  bool Clean() const { return FClean && FSim; }
  int Generation() const { return FGeneration; }
  // In the configuration state (entered, not restarted), and whether a restart was sent
  // since (one lost on the line leaves the state by no fault of the window's).
  bool ConfigMode() const { return FConfigMode; }
  bool RestartTried() const { return FRestartTried; }
  // The last frame request answered (its period and offset), and how many were.
  std::optional<TOscControlData> LastOscRequest() const { return FLastOsc; }
  int OscRequests() const { return FOscRequests; }
  int Stored() const { return FStored; }
  int ASStored() const { return FASStored; }
  Clock::time_point LastRequest() const { return FLastRequest; }
  const std::deque<std::string>& Tail() const { return FTail; }

private:
  // "<- 01 64 b0 b1 b2 b3 b4 c0 c1": a frame request (function 100) and its block.
  void TakeOscRequest(const std::string& line) {
    std::istringstream in(line.substr(3));
    std::vector<std::uint8_t> bytes;
    std::string hex;
    while (bytes.size() < 2 + OSC_REQUEST_SIZE && in >> hex && hex.size() == 2 &&
           std::isxdigit(static_cast<unsigned char>(hex[0])))
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
    // A request the simulator did not answer (dropped, damaged, too early) drew nothing.
    if (bytes.size() < 2 + OSC_REQUEST_SIZE || bytes[1] != 100 ||
        line.find('(') != std::string::npos)
      return;
    TOscControlData c{};
    std::int32_t dacMode = 0;
    Osc_Request_Decode(
        std::span<const std::uint8_t, OSC_REQUEST_SIZE>(bytes.data() + 2, OSC_REQUEST_SIZE), c,
        dacMode);
    FLastOsc = c;
    FLastOscDacMode = dacMode;
    ++FOscRequests;
  }

  void Take(const std::string& raw) {
    // "   12.345 text": the stamp, then the line.
    std::string line = raw.size() > 10 ? raw.substr(10) : raw;
    FTail.push_back(line.substr(0, 160));
    if (FTail.size() > 40)
      FTail.pop_front();
    auto has = [&](const char* s) { return line.find(s) != std::string::npos; };
    if (line.starts_with("<- ")) {
      FLastRequest = Clock::now();
      TakeOscRequest(line);
      // A restart (command 2 written to register 7) that was carried out ends the
      // oscilloscope mode without a line of its own.
      const bool carried = !has("(") || has("CRC");
      const std::string command = line.size() > 20 ? line.substr(6, 14) : std::string();
      if (command == "06 00 07 02 00") {
        FRestartTried = true;
        if (carried) {
          FOscMode = false;
          FConfigMode = false;
        }
      } else if (command == "06 00 07 03 00" && carried) {
        FConfigMode = true;
        FRestartTried = false;
      }
      return;
    }
    if (has("oscilloscope mode") || has("режим осциллографа")) {
      FOscMode = true;
      FConfigMode = false; // the oscilloscope mode leaves the configuration state
    } else if (has("normal mode") || has("обычный режим") || has("restarted:") ||
               has("перезапуск:"))
      FOscMode = false;
    else if (has("configuration stored") || has("конфигурация сохранена"))
      ++FStored;
    else if (has("accelerometer data stored") || has("данные акселерометра сохранены"))
      ++FASStored;
  }

  std::filesystem::path FDir;
  std::filesystem::path FMemory = FDir / "sensor.data";
  std::unique_ptr<sim::TSim> FSim;
  bool FOscMode = false;
  int FStored = 0, FASStored = 0;
  Clock::time_point FLastRequest{};
  std::deque<std::string> FTail;
  std::optional<TOscControlData> FLastOsc;
  std::int32_t FLastOscDacMode = 0;
  int FOscRequests = 0;
  bool FConfigMode = false, FRestartTried = false;
  bool FClean = false;
  int FGeneration = 0;

public:
  std::int32_t LastOscDacMode() const { return FLastOscDacMode; }
};

// ---------------------------------------------------------------- invariants

struct TViolation {
  std::string Id;   // names the invariant; the known faults are listed by it
  std::string Text; // what broke
};

// A sensor module as the explorer watches it: when it became busy, by which action,
// what the simulator had stored by then.
struct TModuleWatch {
  std::function<TSensorModule*()> Module;
  std::function<const T_ROM_Module*()> Image; // the owner's image; none: not compared
  std::function<TPcsForm*()> Pcs;
  bool Busy = false;
  int StoredAtStart = 0, ASStoredAtStart = 0;
  int GenerationAtStart = 0;
  std::size_t ActionsAtStart = 0;
  std::string StartedBy;
  QPointer<TPcsForm> Hooked; // whose error boxes the explorer hears of
};

TModuleWatch Watch(std::function<TSensorModule*()> module,
                   std::function<const T_ROM_Module*()> image, std::function<TPcsForm*()> pcs) {
  TModuleWatch w;
  w.Module = std::move(module);
  w.Image = std::move(image);
  w.Pcs = std::move(pcs);
  return w;
}

// ---------------------------------------------------------------- the weights

// How often each kind of action is chosen, per window: the one place for the explorer's
// bias. Sim: the line (a restart with other faults, a kill); Favourite: a click on one of
// the window's favourite buttons; Own: one of the window's own actions (TWindowAction,
// each with a weight of its own among them). Tuned so that each past fault of the
// catalogue (tests/mutants) is found within minutes: the stream's and the DAC tab's
// buttons in the oscilloscope windows, typing and the tool bar in the configuration
// window. The settings dialog and the launcher keep the shares of their clean hours.
struct TActionWeights {
  int Sim, Wait, Click, Favourite, Tab, List, Type, Item, Drag, Slider, Key, Close, Reopen, Own;
};
const TActionWeights& WindowWeights(const std::string& window) {
  static const std::map<std::string, TActionWeights> table{
      //           sim wait click fav tab list type item drag slide key close reopen own
      {"config", {2, 5, 16, 4, 8, 8, 20, 5, 2, 2, 5, 2, 4, 28}},
      {"osc", {2, 5, 18, 16, 6, 6, 10, 4, 8, 3, 4, 3, 3, 12}},
      {"accel", {2, 5, 18, 16, 6, 6, 8, 3, 6, 3, 4, 3, 4, 20}},
      {"settings", {2, 5, 30, 0, 8, 10, 20, 6, 8, 3, 6, 3, 4, 15}},
      {"launcher", {2, 5, 30, 0, 8, 10, 20, 6, 8, 3, 6, 3, 4, 0}},
  };
  return table.at(window);
}

// An action of one window's own (its tool bar with a value still being typed, a language
// change, a close while the sensor is busy), chosen by its weight among them.
struct TWindowAction {
  std::string Name;
  int Weight;
  std::function<void()> Run;
};

// ---------------------------------------------------------------- the explorer

class TExplorer {
public:
  TExplorer(std::string window, std::uint64_t seed, std::filesystem::path dir)
      : FWindow(std::move(window)), FSeed(seed), FRng(seed), FDir(std::move(dir)), FSim(FDir) {
    FLog.open("explore-" + FWindow + "-" + std::to_string(seed) + ".actions");
  }

  // ---- What each window's set-up gives the explorer ----
  // Windows that "reopen" shows again when hidden.
  std::vector<std::function<void()>> Reopen;
  // The window that gets most of the actions (null: all alike).
  std::function<QWidget*()> Focus;
  std::vector<TModuleWatch> Modules;
  // Buttons (by object name) that get a share of the clicks of their own, so that the
  // paths behind them (a stream, the DAC tab, a calibration) are walked often.
  std::vector<QString> Favourites;
  // Checks of this window only; they add to the list (called from CheckInvariants).
  std::function<void(std::vector<TViolation>&)> WindowChecks;
  // The window's own actions (weighted among themselves; their share is Own).
  std::vector<TWindowAction> Actions;
  // While this says so, the explorer mostly waits: a stream that was started is let
  // connect before a Stop, a close or a restart of the simulator may cut it off.
  std::function<bool()> Holding;
  // Invariant IDs of faults known and being fixed elsewhere: reported, not failed,
  // unless QOR_EXPLORE_STRICT=1.
  std::map<std::string, std::string> KnownFaults;
  // Launcher runs: a close of this window ends the program.
  std::function<bool(QWidget*)> IsProgramWindow;
  std::function<void()> ProgramEnded;

  TSimDriver& Sim() { return FSim; }
  std::mt19937_64& Rng() { return FRng; }
  const std::filesystem::path& Dir() const { return FDir; }
  void Note(const std::string& action) {
    FActions.push_back(action);
    FLog << FActions.size() << " " << action << std::endl;
  }
  const std::string& LastAction() const {
    static const std::string none;
    return FActions.empty() ? none : FActions.back();
  }
  std::size_t ActionCount() const { return FActions.size(); }
  // A violation found outside the checks (in a callback): reported at the next step.
  void Violation(TViolation v) { FPending.push_back(std::move(v)); }
  // Counted by the run's summary line.
  int Connections = 0;
  bool Quiet() const { return FQuiet; }
  void SetQuiet(bool q) { FQuiet = q; }
  // Work that deletes windows (the program's end and its restart) waits for a step of
  // the outermost loop: a step inside a dialog's own loop, or inside an action's wait
  // (qWaitForWindowActive spins events), has callers on the stack that still use the
  // windows. Launcher seed 1215536 deleted the configuration window, and with it the
  // folder dialog whose exec was still on the stack.
  void Defer(std::function<void()> task) { FDeferred.push_back(std::move(task)); }

  // Answers a message of the window: at random shown as a real modal box (answered by
  // the explorer like any dialog) or only noted.
  int MessagesThisAction() const { return FMessagesThisAction; }
  void Message(QWidget* parent, const QString& text) {
    FMessages << text;
    ++FMessagesThisAction;
    ++FMessageCount;
    // A message while the explorer's box of an earlier one is open (a window that tells
    // without waiting, as during a stream) is only noted: the box stands for the window's.
    if (FQuiet || FInMessageBox || FRng() % 2 == 0)
      return;
    FInMessageBox = true;
    struct TOut {
      bool& B;
      ~TOut() { B = false; }
    } out{FInMessageBox};
    QMessageBox box(QMessageBox::Information, QStringLiteral("message"), text, QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ExplorerMessage")); // counted once, as the message
    box.exec();
  }
  // What the file dialogs answer: a file saved earlier, a damaged one, a missing one,
  // or nothing (the user cancelled).
  QString FileName() {
    switch (FRng() % 4) {
    case 0: {
      // A file saved by the window, or the simulator's memory before the first save.
      const auto saved = FDir / "saved.data";
      std::error_code ec;
      if (!std::filesystem::exists(saved) && std::filesystem::exists(FSim.Memory()))
        std::filesystem::copy_file(FSim.Memory(), saved, ec);
      return QString::fromStdString(saved.string());
    }
    case 1: {
      const auto p = FDir / "damaged.data";
      std::ofstream out(p, std::ios::binary);
      for (int i = 0; i < 1024; ++i)
        out.put(static_cast<char>(FRng() % 256));
      return QString::fromStdString(p.string());
    }
    case 2:
      return QString::fromStdString((FDir / "missing" / "none.data").string());
    default:
      return {};
    }
  }

  // A folder for the configuration window's backups: one that can be written, one
  // that cannot (below a file), or none (the dialog cancelled).
  QString FolderName() {
    switch (FRng() % 3) {
    case 0:
      return QString::fromStdString((FDir / "backups").string());
    case 1: {
      const auto file = FDir / "not-a-folder";
      std::ofstream(file) << "x";
      return QString::fromStdString((file / "backups").string());
    }
    default:
      return {};
    }
  }

  bool Run(double seconds, long maxSteps, bool strict) {
    FStrict = strict;
    FEnd = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    FMaxSteps = maxSteps;
    FStartAt = Clock::now();
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [this] { Sample(); });
    sample.start(20);
    QEventLoop loop;
    FLoop = &loop;
    FBaseLevel = QThread::currentThread()->loopLevel() + 1;
    QTimer::singleShot(0, [this] { Tick(); });
    loop.exec();
    FLoop = nullptr;
    sample.stop();
    const double secs = std::chrono::duration<double>(Clock::now() - FStartAt).count();
    std::printf("explore %s seed %llu: %zu actions in %.1f s (%.1f per second), %zu distinct "
                "states, %zu simulator events, %d streams connected\n",
                FWindow.c_str(), static_cast<unsigned long long>(FSeed), FActions.size(), secs,
                static_cast<double>(FActions.size()) / std::max(secs, 0.001), FStates.size(),
                FSimEvents, Connections);
    for (const auto& [id, count] : FKnownSeen)
      std::printf("explore %s seed %llu: known fault %s seen %d times: %s\n", FWindow.c_str(),
                  static_cast<unsigned long long>(FSeed), id.c_str(), count,
                  KnownFaults[id].c_str());
    return FFailure.empty();
  }
  const std::string& Failure() const { return FFailure; }

  // Checks at the end: every module idle, no thread of a window left.
  void EndChecks(int baseThreads) {
    std::vector<TViolation> v;
    // Qt's own pool (image conversions run on it) keeps idle threads for half a minute;
    // they are none of the windows'. Ended here, so that what is counted is ours.
    QThreadPool::globalInstance()->waitForDone(3000);
    const auto end = Clock::now() + 3s;
    while (ThreadCount() > baseThreads && Clock::now() < end)
      QTest::qWait(50);
    if (ThreadCount() > baseThreads)
      v.push_back({"threads-left", "threads at the end " + std::to_string(ThreadCount()) +
                                       ", at the start " + std::to_string(baseThreads)});
    Report(v);
  }

  // Starts the simulator (most runs) or leaves the line dead for a while.
  void StartSim() {
    FSimEvents++;
    Note(FSim.Start(FRng));
  }

private:
  // ---------------------------------------------------------------- sampling

  bool AllIdle() {
    for (TModuleWatch& m : Modules)
      if (TSensorModule* sm = m.Module(); sm && sm->SM_Status() != st_SM_Idle)
        return false;
    return true;
  }

  // Every 20 ms: the simulator's log, and which module became busy or idle.
  void Sample() {
    const Clock::time_point before = FSim.LastRequest();
    FSim.Drain();
    const bool idle = AllIdle();
    if (!idle)
      FAllIdleSince.reset();
    else if (!FAllIdleSince)
      FAllIdleSince = Clock::now();
    // A request while no operation has run for a second: something still talks to the
    // device after its operation ended.
    if (FSim.LastRequest() != before && FAllIdleSince && Clock::now() - *FAllIdleSince > 1s)
      FPending.push_back({"request-while-idle",
                          "the simulator got a request while every sensor module had been idle "
                          "for a second: " +
                              (FSim.Tail().empty() ? std::string() : FSim.Tail().back())});
    for (TModuleWatch& m : Modules) {
      HookErrorBox(m);
      TSensorModule* sm = m.Module();
      const bool busy = sm && sm->SM_Status() != st_SM_Idle;
      if (busy && !m.Busy) {
        m.StoredAtStart = FSim.Stored();
        m.ASStoredAtStart = FSim.ASStored();
        m.GenerationAtStart = FSim.Generation();
        m.ActionsAtStart = FActions.size();
        m.StartedBy = FActions.empty() ? std::string() : FActions.back();
      }
      if (!busy && m.Busy)
        OperationEnded(m);
      m.Busy = busy;
    }
  }

  // The module's error box (an operation that failed, or was cancelled, after its
  // progress dialog closed) is shown whatever else is open: noted by its text, the
  // owner's own say over it kept.
  void HookErrorBox(TModuleWatch& m) {
    TPcsForm* pcs = m.Pcs ? m.Pcs() : nullptr;
    if (!pcs || pcs == m.Hooked)
      return;
    m.Hooked = pcs;
    pcs->OnErrorMessage = [this, owner = pcs->OnErrorMessage](const std::string& text) {
      if (owner && owner(text))
        return true;
      FModuleBoxTexts.insert(QString::fromStdString(text));
      return false;
    };
  }

  // An operation ended: if the simulator stored a configuration during it, the image
  // it holds is the window's (nothing else was written), under a valid checksum; and a
  // write shown as done reached the simulator.
  void OperationEnded(TModuleWatch& m) {
    FSim.Drain();
    const bool stored = FSim.Stored() > m.StoredAtStart;
    TPcsForm* pcs = m.Pcs ? m.Pcs() : nullptr;
    const bool shownOk = pcs && pcs->isVisible() && pcs->PcsImg() == im_Ok;
    const bool write = m.StartedBy.find("TLB_Btn_Write") != std::string::npos ||
                       m.StartedBy.find("then Write") != std::string::npos ||
                       m.StartedBy.find("a new address") != std::string::npos;
    if (shownOk && m.StartedBy.find("TLB_Btn_Write") != std::string::npos && !stored)
      FPending.push_back({"written-not-stored",
                          "the window shows a write as done that the simulator did not store"});
    // A write the sensor stored, on a clean line the whole time and with nobody cancelling
    // or closing anything, is shown as done (its read-back included, which goes to the
    // address and baud rate just written).
    if (write && stored && pcs && pcs->isVisible() && pcs->PcsImg() == im_Error && FSim.Clean() &&
        FSim.Generation() == m.GenerationAtStart &&
        std::none_of(FActions.begin() + static_cast<std::ptrdiff_t>(
                                            std::max<std::size_t>(m.ActionsAtStart, 1) - 1),
                     FActions.end(), [](const std::string& a) {
                       return a.find("progress") != std::string::npos ||
                              a.find("Pcs") != std::string::npos ||
                              a.find("close") != std::string::npos ||
                              a.find("modal") != std::string::npos ||
                              a.find("Escape") != std::string::npos;
                     }))
      FPending.push_back({"stored-shown-failed", "a write that the sensor stored on a clean line "
                                                 "is shown as failed"});
    // The accelerometer's factory calibration is kept in the configuration too: once
    // stored, the image the window writes from holds it (or a later write of the curves
    // or of a user calibration brings the former values back).
    const bool asStored = FSim.ASStored() > m.ASStoredAtStart;
    const T_ROM_Module* image = m.Image ? m.Image() : nullptr;
    if ((!stored && !asStored) || !image || (!stored && !image->DataFlag()))
      return;
    const auto bytes = FileBytes(FSim.Memory());
    if (bytes.size() != ROM_MEM_SIZE)
      return; // the memory check reports it
    // The image as the window sends it: its checksum bytes are brought up to date on the
    // way out. The window's own copy keeps the checksum of its last load, and a load
    // itself writes parameters back (the derived extended addresses, rounded and clamped
    // values), so that copy's checksum is out of date by design (seed 1214018: the
    // simulator's default memory, read and then written, differed at byte 1022).
    std::array<std::uint8_t, ROM_MEM_SIZE> mem{};
    ConfImageForDevice(*image, mem);
    for (std::size_t i = 0; i < ROM_MEM_SIZE; ++i)
      if (bytes[i] != mem[i]) {
        FPending.push_back(
            {"stored-differs", std::string("after an operation that stored ") +
                                   (stored ? "the configuration" : "accelerometer data") +
                                   ", the simulator's memory differs from the window's image at "
                                   "byte " +
                                   std::to_string(i)});
        return;
      }
  }

  // ---------------------------------------------------------------- invariants

  static std::vector<QWidget*> ModalBoxes() {
    std::vector<QWidget*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (w->isModal() || w->windowModality() != Qt::NonModal))
        v.push_back(w);
    return v;
  }

  // An input/output exception (the port's coded errors, a file that cannot be read or
  // written) ends its flow and is shown by the general error report by design.
  static bool IOError(const QString& e) {
    // In either language: the windows' language changes during a run.
    return e.startsWith(QStringLiteral("-qeRS232-")) || e.contains(QStringLiteral("file error")) ||
           e.contains(QStringLiteral("open file")) ||
           e.contains(QStringLiteral("ошибка записи файла")) ||
           e.contains(QStringLiteral("ошибка чтения файла")) ||
           e.contains(QStringLiteral("ошибка открытия файла")) ||
           e.contains(QStringLiteral("открытие файла"));
  }

  // What must always hold; one place for all of them.
  std::vector<TViolation> CheckInvariants() {
    std::vector<TViolation> v;
    v.swap(FPending);
    // No exception left an event handler (the general error report).
    for (const QString& e : FErrorsSeen)
      v.push_back({IOError(e) ? "io-error-report" : "error-report",
                   "the general error report: " + e.toStdString()});
    FErrorsSeen.clear();
    // No more than one modal box. A sensor module's error box over a dialog the user
    // opened is by design: an operation's end is reported when it comes, and the
    // launcher's settings dialog can be open then (seed 1213157: Cancel in a read's
    // progress dialog, the settings opened before the module's next step reported it).
    if (const auto boxes = ModalBoxes(); boxes.size() > 1) {
      std::string names;
      for (QWidget* w : boxes)
        names += " " + Name(w) + " '" + w->windowTitle().toStdString() + "'";
      const auto* top = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      const bool moduleBox = boxes.size() == 2 && top && FModuleBoxTexts.contains(top->text());
      v.push_back({moduleBox ? "module-error-over-dialog" : "two-modal-boxes",
                   "modal boxes open at once:" + names});
    }
    // The simulator's memory has a valid checksum.
    if (std::filesystem::exists(FSim.Memory())) {
      const auto bytes = FileBytes(FSim.Memory());
      if (bytes.size() != ROM_MEM_SIZE)
        v.push_back({"memory-damaged", "the simulator's memory file holds " +
                                           std::to_string(bytes.size()) + " bytes"});
      else {
        std::array<std::uint8_t, ROM_MEM_SIZE> img{};
        std::copy(bytes.begin(), bytes.end(), img.begin());
        if (RM_Stored_CRC(img) != RM_Image_CRC(img))
          v.push_back({"memory-damaged", "the simulator's memory file has a wrong checksum"});
      }
    }
    // The simulator leaves the oscilloscope mode within its own time-out once nothing
    // asks it any more.
    if (FSim.Alive() && FSim.OscMode() && FAllIdleSince && Clock::now() - *FAllIdleSince > 5s &&
        Clock::now() - FSim.LastRequest() > 5s)
      v.push_back({"osc-mode-left", "the simulator is still in the oscilloscope mode 5 s after "
                                    "the last request"});
    // Every operation ends with the sensor in normal operation: one that entered the
    // configuration state restarts it (or tried to, on a line that lost the restart).
    if (FSim.Alive() && FSim.ConfigMode() && !FSim.RestartTried() && FAllIdleSince &&
        Clock::now() - *FAllIdleSince > 3s)
      v.push_back({"config-state-left", "the simulator is in the configuration state 3 s after "
                                        "every operation ended, and no restart was sent"});
    // Every number field of every window shows the value it holds, unless it is being
    // edited: its text reads back as that value (a fixed number of decimals that hides a
    // digit, a limit clamped next to the other, a rounded value are seen here).
    if (auto field = FieldNotItsValue())
      v.push_back({"shown-not-held", *field});
    if (WindowChecks)
      WindowChecks(v);
    return v;
  }

  static std::optional<std::string> FieldNotItsValue() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible())
        continue;
      for (TEditNumBase* e : top->findChildren<TEditNumBase*>()) {
        if (!e->isVisible() || e->Editing())
          continue;
        if (!TextHoldsValue(*e))
          return Name(e) + " in " + Name(top) + " shows '" + e->text().toStdString() +
                 "' and holds " + FormatShortestDouble(e->HeldValue());
      }
    }
    return std::nullopt;
  }

  // Fails the run on the first violation that is not a known fault.
  void Report(std::vector<TViolation>& v) {
    for (const TViolation& x : v) {
      if (!FStrict && KnownFaults.contains(x.Id)) {
        if (FKnownSeen[x.Id]++ == 0) {
          std::printf("explore %s seed %llu: known fault %s at action %zu: %s\n", FWindow.c_str(),
                      static_cast<unsigned long long>(FSeed), x.Id.c_str(), FActions.size(),
                      x.Text.c_str());
        }
        continue;
      }
      if (!FFailure.empty())
        continue;
      std::ostringstream out;
      char at[32];
      std::snprintf(at, sizeof at, "%.1f",
                    std::chrono::duration<double>(Clock::now() - FStartAt).count());
      out << "explore " << FWindow << " seed " << FSeed << ": invariant " << x.Id
          << " broken after action " << FActions.size() << " at " << at << " s: " << x.Text << "\n"
          << "replay: QOR_EXPLORE_SEED=" << FSeed << " QOR_EXPLORE_STEPS=" << FActions.size()
          << " qor_window_explore " << FWindow << "\nactions:\n";
      for (std::size_t i = 0; i < FActions.size(); ++i)
        out << "  " << i + 1 << " " << FActions[i] << "\n";
      out << "windows shown:\n";
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
          out << "  " << Name(w) << " '" << w->windowTitle().toStdString() << "'"
              << (w->isModal() ? " modal" : "")
              << (w == QApplication::activeModalWidget() ? " (active modal)" : "") << "\n";
      out << "simulator log, last lines:\n";
      for (const std::string& l : FSim.Tail())
        out << "  " << l << "\n";
      FFailure = out.str();
      FLog << FFailure << std::flush;
    }
  }

  // A distinct state: which windows are shown, which buttons are enabled, which tabs are
  // current, what the modules do, whether the simulator runs.
  void NoteState() {
    std::size_t h = 0;
    auto mix = [&](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible())
        continue;
      mix(qHash(top->objectName()) ^ qHash(QString::fromLatin1(top->metaObject()->className())));
      for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
        if (b->isVisible())
          mix(qHash(b->objectName()) * 2 + (b->isEnabled() ? 1 : 0) + (b->isChecked() ? 4 : 0));
      for (QTabWidget* t : top->findChildren<QTabWidget*>())
        mix(static_cast<std::size_t>(t->currentIndex()) + 17);
    }
    for (TModuleWatch& m : Modules)
      if (TSensorModule* sm = m.Module())
        mix(static_cast<std::size_t>(sm->SM_Status()) + 101);
    mix(FSim.Alive() ? 7 : 8);
    FStates.insert(h);
  }

  // ---------------------------------------------------------------- the steps

  void RunDeferred() {
    if (FDeferred.empty() || FTickDepth != 1 ||
        QThread::currentThread()->loopLevel() != FBaseLevel || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
      return;
    auto tasks = std::move(FDeferred);
    FDeferred.clear();
    for (auto& task : tasks)
      task();
  }

  void Tick() {
    struct TDepth {
      int& D;
      explicit TDepth(int& d) : D(d) { ++D; }
      ~TDepth() { --D; }
      TDepth(const TDepth&) = delete;
      TDepth& operator=(const TDepth&) = delete;
    } depth(FTickDepth);
    RunDeferred();
    if (!FFailure.empty() && ModalBoxes().empty() && !QApplication::activePopupWidget()) {
      if (FLoop)
        FLoop->quit();
      return;
    }
    FSim.Drain();
    auto v = CheckInvariants();
    Report(v);
    NoteState();
    const bool over = !FFailure.empty() || Clock::now() >= FEnd ||
                      (FMaxSteps > 0 && static_cast<long>(FActions.size()) >= FMaxSteps);
    if (over) {
      // Every dialog is answered before the run ends.
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        QTimer::singleShot(10, [this] { Tick(); });
        return;
      }
      if (const auto boxes = ModalBoxes(); !boxes.empty()) {
        QWidget* top =
            QApplication::activeModalWidget() ? QApplication::activeModalWidget() : boxes.back();
        if (auto* d = qobject_cast<QDialog*>(top))
          d->reject();
        else
          top->close();
        QTimer::singleShot(10, [this] { Tick(); });
        return;
      }
      if (FLoop)
        FLoop->quit();
      return;
    }
    Act();
  }

  // The next step is due before an action runs: an action that opens a modal dialog
  // returns only when the dialog is answered, by a later step.
  void Next(int delayMs) {
    QTimer::singleShot(delayMs, [this] { Tick(); });
  }

  template <typename T> std::vector<T*> Candidates(const std::vector<QWidget*>& roots) {
    std::vector<T*> v;
    for (QWidget* r : roots) {
      if (auto* self = qobject_cast<T*>(r); self && r->isVisible() && r->isEnabled())
        v.push_back(self);
      for (T* w : r->findChildren<T*>())
        if (w->isVisible() && w->isEnabled())
          v.push_back(w);
    }
    return v;
  }
  template <typename T> T* Pick(const std::vector<T*>& v) {
    return v.empty() ? nullptr : v[FRng() % v.size()];
  }

  // The windows a user can reach now: the modal dialog if one is open, otherwise every
  // shown window (the focus window twice over, so that it gets most of the actions).
  std::vector<QWidget*> Roots() {
    if (QWidget* modal = QApplication::activeModalWidget())
      return {modal};
    std::vector<QWidget*> v;
    QWidget* focus = Focus ? Focus() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
        continue;
      v.push_back(w);
      if (w == focus) {
        v.push_back(w);
        v.push_back(w);
      }
    }
    return v;
  }

  static const QStringList& Texts() {
    static const QStringList t{"0",          "1",           "5",   "25",    "100", "250",
                               "1000",       "65535",       "0,5", "1.25",  "-3",  "-7,75",
                               "12345,678",  "99999999999", "abc", "",      "-",   ",",
                               "1e9",        "0x10",        " 7 ", "1,2,3", "ы",   "3,14159",
                               "2147483648", "-0"};
    return t;
  }

  void Act() {
    // A box held open: the user reads it; the checks go on, the actions wait.
    if (FHoldUntil && Clock::now() < *FHoldUntil && QApplication::activeModalWidget()) {
      Next(50);
      return;
    }
    FHoldUntil.reset();
    FMessagesThisAction = 0;
    const TActionWeights& w = WindowWeights(FWindow);
    // A stream that was started is let connect: mostly waits until it has (or failed).
    if (Holding && Holding() && FRng() % 40 != 0) {
      Note("wait for the connection");
      Next(100);
      return;
    }
    const int kinds[] = {w.Sim,  w.Wait, w.Click,  w.Favourite, w.Tab,   w.List,   w.Type,
                         w.Item, w.Drag, w.Slider, w.Key,       w.Close, w.Reopen, w.Own};
    int total = 0;
    for (int k : kinds)
      total += k;
    int r = static_cast<int>(FRng() % static_cast<std::uint64_t>(total));
    int kind = 0;
    while (r >= kinds[kind])
      r -= kinds[kind++];
    enum {
      kSim,
      kWait,
      kClick,
      kFavourite,
      kTab,
      kList,
      kType,
      kItem,
      kDrag,
      kSlider,
      kKey,
      kClose,
      kReopen
    };
    if (kind == kWait) {
      // Waiting is no action of its own: the next step comes later.
      const int ms = static_cast<int>(100 + FRng() % 1400);
      Note("wait " + std::to_string(ms) + " ms");
      Next(ms);
      return;
    }
    Next(static_cast<int>(FRng() % 40));
    // A menu that is open is answered first.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      std::vector<QAction*> acts;
      for (QAction* a : menu->actions())
        if (a->isEnabled() && a->isVisible() && !a->isSeparator())
          acts.push_back(a);
      if (acts.empty() || FRng() % 4 == 0) {
        Note("menu " + Name(menu) + ": Escape");
        menu->close();
        return;
      }
      QAction* a = acts[FRng() % acts.size()];
      Note("menu " + Name(menu) + ": " + a->text().toStdString());
      menu->close();
      a->trigger();
      return;
    }
    const bool modal = QApplication::activeModalWidget() != nullptr;
    const std::vector<QWidget*> roots = Roots();
    if (modal && FRng() % 10 < 3)
      return AnswerModal();
    switch (kind) {
    case kSim:
      return SimEvent();
    case kClick:
      return ClickButton(roots, false);
    case kFavourite:
      return ClickButton(roots, true);
    case kTab:
      return ChooseTab(roots);
    case kList:
      return ChooseInList(roots);
    case kType:
      return TypeText(roots);
    case kItem:
      return ClickItem(roots);
    case kDrag:
      return DragChart(roots);
    case kSlider:
      return MoveSlider(roots);
    case kKey:
      return PressKey();
    case kClose:
      return CloseWindow();
    case kReopen:
      return ReopenWindow();
    default:
      return WindowAction();
    }
  }

  void WindowAction() {
    int total = 0;
    for (const TWindowAction& a : Actions)
      total += a.Weight;
    if (total == 0)
      return;
    int r = static_cast<int>(FRng() % static_cast<std::uint64_t>(total));
    for (const TWindowAction& a : Actions) {
      if (r < a.Weight) {
        Note(a.Name);
        a.Run();
        return;
      }
      r -= a.Weight;
    }
  }

  void AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
      return;
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->isEnabled() && qobject_cast<QPushButton*>(b))
        buttons.push_back(b);
    if (buttons.empty() || FRng() % 5 == 0) {
      Note("modal " + Name(modal) + ": Escape");
      QTest::keyClick(modal, Qt::Key_Escape);
      return;
    }
    QAbstractButton* b = buttons[FRng() % buttons.size()];
    Note("modal " + Name(modal) + ": click " + Name(b) + " '" + b->text().toStdString() + "'");
    QTest::mouseClick(b, Qt::LeftButton);
  }

  void SimEvent() {
    FSimEvents++;
    const std::uint64_t k = FRng() % 10;
    if (!FSim.Alive()) {
      Note(FSim.Start(FRng));
    } else if (k < 3) {
      Note("sim kill");
      FSim.Kill();
    } else {
      Note(FSim.Start(FRng)); // a restart with other faults (or none)
    }
  }

  void ClickButton(const std::vector<QWidget*>& roots, bool favourite) {
    std::vector<QAbstractButton*> all = Candidates<QAbstractButton>(roots);
    if (favourite && !Favourites.empty())
      std::erase_if(all, [this](QAbstractButton* x) {
        return std::find(Favourites.begin(), Favourites.end(), x->objectName()) == Favourites.end();
      });
    QAbstractButton* b = Pick(all);
    if (!b)
      return;
    Note("click " + Name(b) + " '" + b->text().toStdString() + "' in " + Name(b->window()));
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }

  void ChooseTab(const std::vector<QWidget*>& roots) {
    QTabBar* t = Pick(Candidates<QTabBar>(roots));
    if (!t || t->count() == 0)
      return;
    const int i = static_cast<int>(FRng() % static_cast<std::uint64_t>(t->count()));
    if (!t->isTabEnabled(i))
      return;
    Note("tab " + Name(t->parentWidget()) + " -> " + std::to_string(i) + " '" +
         t->tabText(i).toStdString() + "'");
    QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(i).center());
  }

  void ChooseInList(const std::vector<QWidget*>& roots) {
    QComboBox* c = Pick(Candidates<QComboBox>(roots));
    if (!c || c->count() == 0)
      return;
    const int i = static_cast<int>(FRng() % static_cast<std::uint64_t>(c->count()));
    Note("choose " + Name(c) + " -> " + std::to_string(i) + " '" + c->itemText(i).toStdString() +
         "'");
    c->setCurrentIndex(i);
    emit c->activated(i);
  }

  // Keys for what a keyboard types; other letters as an input method hands them over.
  static void TypeInto(QWidget* w, const QString& text) {
    bool ascii = true;
    for (QChar c : text)
      ascii = ascii && c.unicode() < 128;
    if (ascii) {
      QTest::keyClicks(w, text);
      return;
    }
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
  }

  void TypeText(const std::vector<QWidget*>& roots) {
    QLineEdit* e = Pick(Candidates<QLineEdit>(roots));
    if (!e || e->isReadOnly())
      return;
    const QString text =
        Texts()[static_cast<int>(FRng() % static_cast<std::uint64_t>(Texts().size()))];
    TypeField(e, text, static_cast<TTypeEnd>(FRng() % 4));
  }

public:
  enum TTypeEnd { te_Enter, te_Escape, te_Tab, te_Nothing };
  // Types into a field as a user does and ends as told; false when the field could not
  // get the keyboard focus. Noted as an action.
  bool TypeField(QLineEdit* e, const QString& text, TTypeEnd end) {
    static const char* const Ends[] = {"Enter", "Escape", "Tab", "nothing"};
    Note("type '" + text.toStdString() + "' into " + Name(e) + " + " + Ends[end]);
    FTyped = e;
    FTypedEnd = end;
    // A user types into the field that has the keyboard focus, in the active window: the
    // field has been told that editing began (its value to go back to on Escape). The
    // offscreen platform activates no window by itself, and setFocus in an inactive
    // window sends no focus event; keys sent to such a field are keys no user can type.
    QWidget* win = e->window();
    if (!win->isActiveWindow()) {
      win->activateWindow();
      if (!QTest::qWaitForWindowActive(win, 1000))
        return false;
    }
    e->setFocus(Qt::MouseFocusReason);
    if (!e->hasFocus())
      return false;
    e->selectAll();
    const int before = FMessageCount + BoxesShown;
    // A number field reads a text by its own rule (kind, limits, precision): a text the
    // rule refuses is told, never dropped, clamped or cut unsaid.
    auto* num = qobject_cast<TEditNumBase*>(e);
    const TNumField rule = num ? num->Field() : TNumField{};
    const int refusals = num ? num->RefusalCount() : 0;
    const QString shown = e->text();
    TypeInto(e, text);
    // What the user typed (a field that drops a key shows less); nothing typed leaves the
    // text selected, as it was.
    const QString typed = text.isEmpty() ? e->text() : text;
    if (end == te_Enter)
      QTest::keyClick(e, Qt::Key_Return);
    else if (end == te_Escape)
      QTest::keyClick(e, Qt::Key_Escape);
    else if (end == te_Tab)
      QTest::keyClick(e, Qt::Key_Tab);
    if (num && (end == te_Enter || end == te_Tab) && typed != shown &&
        ParseNumberField(typed.toStdString(), rule).Refusal != TNumRefusal::None &&
        num->RefusalCount() == refusals)
      FPending.push_back({"refused-unsaid", "'" + text.toStdString() + "' typed into " + Name(e) +
                                                " was taken as " +
                                                FormatShortestDouble(num->HeldValue()) +
                                                " although its rule refuses it, without a word"});
    // A refused text is told once: one message, whatever takes the focus afterwards.
    if (const int told = FMessageCount + BoxesShown - before; told > 1)
      FPending.push_back({"refusal-told-twice", "typing '" + text.toStdString() + "' into " +
                                                    Name(e) + " showed " + std::to_string(told) +
                                                    " messages"});
    return true;
  }
  // Leaves the modal box that is open as it is for a while (no action until then).
  void HoldBox(std::chrono::milliseconds ms) {
    if (QApplication::activeModalWidget())
      FHoldUntil = Clock::now() + ms;
  }
  // Message boxes shown (counted by the run's event filter).
  int BoxesShown = 0;
  // The field last typed into by an action, and how the typing ended; taken (and so
  // cleared) by the window's checks.
  std::pair<QPointer<QLineEdit>, TTypeEnd> TakeTyped() {
    auto t = std::make_pair(FTyped, FTypedEnd);
    FTyped = nullptr;
    return t;
  }
  // Number texts as users type them: decimal comma and point, exponents, thousands
  // separators, blanks, signs, out of range, letters.
  static const QStringList& NumberTexts() {
    static const QStringList t{"0",     "7",          "12,5",  "12.5",    "-3,25",   "0,001",
                               "1e3",   "2,5E-2",     "1 000", "1,000",   "1.000,5", "1,234,5",
                               "99999", "-99999",     "1e40",  "+4",      " 8 ",     "3,",
                               ",5",    "12a",        "abc",   "",        "-",       "0x1F",
                               "65535", "2147483648", "-0",    "4,99999", "1.5.5",   "ы"};
    return t;
  }

private:
  void ClickItem(const std::vector<QWidget*>& roots) {
    QAbstractItemView* view = Pick(Candidates<QAbstractItemView>(roots));
    if (!view || !view->model())
      return;
    QAbstractItemModel* m = view->model();
    QModelIndex idx;
    if (auto* tree = qobject_cast<QTreeWidget*>(view)) {
      std::vector<QTreeWidgetItem*> items;
      for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items.push_back(*it);
      if (items.empty())
        return;
      idx = tree->indexFromItem(items[FRng() % items.size()]);
    } else {
      if (m->rowCount() == 0 || m->columnCount() == 0)
        return;
      idx = m->index(static_cast<int>(FRng() % static_cast<std::uint64_t>(m->rowCount())),
                     static_cast<int>(FRng() % static_cast<std::uint64_t>(m->columnCount())));
    }
    view->scrollTo(idx);
    const QPoint at = view->visualRect(idx).center();
    const bool edit = FRng() % 3 == 0;
    const QString text =
        Texts()[static_cast<int>(FRng() % static_cast<std::uint64_t>(Texts().size()))];
    Note("item " + Name(view) + " (" + std::to_string(idx.row()) + "," +
         std::to_string(idx.column()) + ")" + (edit ? " edit '" + text.toStdString() + "'" : ""));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (!edit)
      return;
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    if (QWidget* f = QApplication::focusWidget(); f && f != view) {
      TypeInto(f, text);
      QTest::keyClick(f, Qt::Key_Return);
    }
  }

  void DragChart(const std::vector<QWidget*>& roots) {
    TPlotWidget* p = Pick(Candidates<TPlotWidget>(roots));
    if (!p || p->width() < 4 || p->height() < 4)
      return;
    auto point = [&] {
      return QPoint(static_cast<int>(FRng() % static_cast<std::uint64_t>(p->width())),
                    static_cast<int>(FRng() % static_cast<std::uint64_t>(p->height())));
    };
    const QPoint from = point(), to = point();
    const Qt::MouseButton button = FRng() % 4 == 0 ? Qt::RightButton : Qt::LeftButton;
    const Qt::KeyboardModifiers mods = FRng() % 4 == 0   ? Qt::ShiftModifier
                                       : FRng() % 5 == 0 ? Qt::ControlModifier
                                                         : Qt::NoModifier;
    Note("drag on " + Name(p) + " from (" + std::to_string(from.x()) + "," +
         std::to_string(from.y()) + ") to (" + std::to_string(to.x()) + "," +
         std::to_string(to.y()) + ")" + (button == Qt::RightButton ? " right" : "") +
         (mods == Qt::ShiftModifier     ? " shift"
          : mods == Qt::ControlModifier ? " ctrl"
                                        : ""));
    QTest::mousePress(p, button, mods, from);
    for (int i = 1; i <= 3; ++i) {
      QMouseEvent move(QEvent::MouseMove, QPointF(from + (to - from) * i / 3),
                       p->mapToGlobal(QPointF(from + (to - from) * i / 3)), Qt::NoButton, button,
                       mods);
      QApplication::sendEvent(p, &move);
    }
    QTest::mouseRelease(p, button, mods, to);
  }

  void MoveSlider(const std::vector<QWidget*>& roots) {
    QAbstractSlider* s = Pick(Candidates<QAbstractSlider>(roots));
    if (!s || s->maximum() <= s->minimum())
      return;
    const int v =
        s->minimum() +
        static_cast<int>(FRng() % static_cast<std::uint64_t>(s->maximum() - s->minimum() + 1));
    Note("slide " + Name(s) + " -> " + std::to_string(v));
    s->setValue(v);
  }

  void PressKey() {
    QWidget* target = QApplication::focusWidget();
    if (!target)
      target = QApplication::activeModalWidget();
    if (!target)
      target = QApplication::activeWindow();
    if (!target)
      return;
    const bool enter = FRng() % 2 == 0;
    Note(std::string(enter ? "Enter" : "Escape") + " on " + Name(target));
    QTest::keyClick(target, enter ? Qt::Key_Return : Qt::Key_Escape);
  }

  void CloseWindow() {
    if (QApplication::activeModalWidget())
      return; // the user cannot reach the other windows
    std::vector<QWidget*> tops;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
        tops.push_back(w);
    QWidget* w = Pick(tops);
    if (!w)
      return;
    Note("close " + Name(w) + " '" + w->windowTitle().toStdString() + "'");
    if (IsProgramWindow && IsProgramWindow(w)) {
      w->close();
      if (ProgramEnded)
        ProgramEnded();
      return;
    }
    w->close();
  }

  void ReopenWindow() {
    if (QApplication::activeModalWidget() || Reopen.empty())
      return;
    const std::size_t i = FRng() % Reopen.size();
    Note("reopen " + std::to_string(i));
    Reopen[i]();
  }

public:
  // What the general error report would have shown.
  QStringList FErrorsSeen;
  QStringList FMessages;

private:
  std::string FWindow;
  std::uint64_t FSeed;
  std::mt19937_64 FRng;
  std::filesystem::path FDir;
  TSimDriver FSim;
  std::ofstream FLog;
  std::vector<std::string> FActions;
  std::vector<TViolation> FPending;
  std::map<std::string, int> FKnownSeen;
  std::set<std::size_t> FStates;
  std::size_t FSimEvents = 0;
  std::string FFailure;
  bool FStrict = false;
  bool FQuiet = false;
  long FMaxSteps = 0;
  Clock::time_point FEnd{}, FStartAt{};
  std::optional<Clock::time_point> FAllIdleSince;
  std::set<QString> FModuleBoxTexts;
  QEventLoop* FLoop = nullptr;
  std::vector<std::function<void()>> FDeferred;
  int FTickDepth = 0; // Tick calls on the stack
  int FMessagesThisAction = 0;
  int FMessageCount = 0;
  bool FInMessageBox = false;
  QPointer<QLineEdit> FTyped;
  std::optional<Clock::time_point> FHoldUntil;
  TTypeEnd FTypedEnd = te_Nothing;
  int FBaseLevel = 0; // the event loop level of the run's own loop
};

TUtilGenSettings SimSettings(TUtilGenSettings g) {
  g.COMPort = "COM99";
  g.COMBaudrate = 19200;
  g.MBAddress = 1;
  return g;
}

// The values the configuration window shows on its parameter pages, by control.
std::map<std::string, double> ShownValues(TConfMainForm& w) {
  std::map<std::string, double> v;
  QWidget* pages = w.PageControl();
  for (TEditInt* e : pages->findChildren<TEditInt*>())
    v[Name(e)] = e->Value();
  for (TEditFloat* e : pages->findChildren<TEditFloat*>())
    v[Name(e)] = e->Value();
  for (QComboBox* c : pages->findChildren<QComboBox*>())
    v[Name(c)] = c->currentIndex();
  for (QAbstractButton* b : pages->findChildren<QAbstractButton*>())
    if (b->isCheckable())
      v[Name(b)] = b->isChecked() ? 1 : 0;
  return v;
}

// Whether a numeric field shows the value it holds: no text typed and not taken.
bool ShowsItsValue(const QLineEdit* e) {
  const auto* n = qobject_cast<const TEditNumBase*>(e);
  return !n || TextHoldsValue(*n);
}

bool HasCyrillic(const QString& t) {
  return std::any_of(t.begin(), t.end(),
                     [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; });
}

// The simulator's memory at the start of a configuration run: both characteristics on,
// each a table of its own (the editor has something to show for either, and a table of
// one shown for the other is seen).
void WriteSensorMemory(const std::filesystem::path& path) {
  T_ROM_Module m;
  test::LoadDefaults0210(m);
  m.RM_Set_UInt8_Value("Calc_US_Speed_Mode", 2);
  m.RM_Set_UInt8_Value("Calc_US_Speed_Table_Count", 4);
  for (int i = 0; i < 4; ++i) {
    const std::string p = "Calc_US_Speed_Table_00" + std::to_string(i);
    m.RM_Set_Float_Value(p + "_X", static_cast<float>(-20 + i * 20));
    m.RM_Set_Float_Value(p + "_Y", static_cast<float>(1.40 + i * 0.02));
  }
  m.RM_Set_UInt8_Value("Calc_Vol_Mode", 2);
  m.RM_Set_UInt8_Value("Calc_Vol_Table_Count", 3);
  for (int i = 0; i < 3; ++i) {
    const std::string p = "Calc_Vol_Table_00" + std::to_string(i);
    m.RM_Set_Float_Value(p + "_X", static_cast<float>(i * 100));
    m.RM_Set_Float_Value(p + "_Y", static_cast<float>(i * 50));
  }
  std::array<std::uint8_t, ROM_MEM_SIZE> out{};
  ConfImageForDevice(m, out);
  // As a window loads and sends it back (a load writes derived values back): the memory
  // the run starts with is one that a read and a write leave as it is.
  for (int i = 0; i < 3; ++i) {
    T_ROM_Module again;
    again.RM_Load_To_ROMMem(out);
    ConfImageForDevice(again, out);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// A configuration written elsewhere (by another program or version, on another
// sensor): valid values that the window never makes itself, as fractions in parameters
// shown as whole numbers, more digits than a field's decimals, extended addresses other
// than those derived from the address. False when the image cannot be read.
bool WriteForeignImage(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::mt19937_64& rng) {
  const auto bytes = FileBytes(from);
  if (bytes.size() != ROM_MEM_SIZE)
    return false;
  std::array<std::uint8_t, ROM_MEM_SIZE> img{};
  std::copy(bytes.begin(), bytes.end(), img.begin());
  T_ROM_Module m;
  m.RM_Load_To_ROMMem(img);
  if (!m.DataFlag())
    return false;
  for (const TConfParamView& p : ConfParamViews()) {
    const auto r = ConfReadParam(m, p.Name);
    if (!r || r->Type != ROM_PARAM_TYPE_FLOAT32 || rng() % 3 == 0)
      continue;
    // A fraction of up to six digits: 0.25, 0.04, 0.123457.
    static const double Scales[] = {1e2, 1e3, 1e6};
    const double scale = Scales[rng() % std::size(Scales)];
    const double f = static_cast<double>(1 + rng() % static_cast<std::uint64_t>(scale - 1)) / scale;
    const double v = r->Value + f <= r->Max ? r->Value + f : r->Value - f;
    if (v >= r->Min && v <= r->Max)
      ConfWriteParam(m, p.Name, v);
  }
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Int_OP_Addr_Ext_00" + std::to_string(i);
    if (const auto r = ConfReadParam(m, name); r && r->Max > r->Min && rng() % 2)
      ConfWriteParam(
          m, name,
          r->Min + static_cast<double>(rng() % static_cast<std::uint64_t>(r->Max - r->Min + 1)));
  }
  ConfImageForDevice(m, img);
  std::ofstream(to, std::ios::binary)
      .write(reinterpret_cast<const char*>(img.data()), static_cast<std::streamsize>(img.size()));
  return true;
}

// The key a tool button's tip names ("Open (Ctrl+O)"); empty when none.
QKeySequence TipKey(const QAbstractButton* b) {
  static const QRegularExpression inParens(QStringLiteral("\\(([^()]+)\\)\\s*$"));
  const QRegularExpressionMatch m = inParens.match(b->toolTip());
  if (!m.hasMatch())
    return {};
  const QKeySequence k = QKeySequence::fromString(m.captured(1), QKeySequence::PortableText);
  return k.count() == 1 ? k : QKeySequence();
}

} // namespace

// Faults of the configuration window found by the explorer and being fixed in the window.
std::map<std::string, std::string> ConfigKnownFaults() {
  return {};
}

// Counts the message boxes the windows show (the explorer's own stand-ins for the
// windows' messages are counted as messages).
class TBoxCounter final : public QObject {
public:
  explicit TBoxCounter(std::function<void()> shown) : FShown(std::move(shown)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && qobject_cast<QMessageBox*>(o) &&
        o->objectName() != QStringLiteral("ExplorerMessage"))
      FShown();
    return false;
  }

private:
  std::function<void()> FShown;
};

// Faults of the oscilloscope window (and its inclinometer tool) that the explorer's
// checks see on this tree, noted and not yet mended: none.
std::map<std::string, std::string> OscKnownFaults() {
  return {};
}

class TWindowExploreTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TTestConfigDir> FConfig;
  std::unique_ptr<TExplorer> X;
  int FBaseThreads = 0;
  std::optional<Clock::time_point> FUnlockedSince;
  QString FStartDir;
  std::optional<std::string> FTypedThenTool;
  bool FCheckSaved = false; // the last SaveCheck's Save wrote its file
  std::unique_ptr<TBoxCounter> FBoxCounter;
  // The oscilloscope windows: a Start being let connect, and the stream's frames.
  std::optional<Clock::time_point> FStartClicked;
  int FFramesAtStart = 0, FFrames = 0;
  bool FFrameSeen = false;
  std::optional<Clock::time_point> FOscUnlockedSince, FBoxSince;
  int FRequestsAtBox = 0;
  // The profiles as saved, and what the window holds of them.
  std::optional<TOscGenSettings> FProfiles;
  int FAxisMisses = 0;
  // The display's period and offset, since when, and frames in a row on other values.
  TOscControlData FDisplayCtr{};
  Clock::time_point FDisplaySince{};
  int FDisplayMisses = 0;
  bool FAccelShown = false;
  // What the display is to show when a playback ends, and the profile in use (and its
  // saved values) as last seen.
  std::optional<TOscControlData> FAfterPlay;
  std::optional<std::pair<int, TOscControlData>> FPlayProf;
  bool FPlaySeen = false;
  std::deque<std::array<double, 2>> FAngles; // the inclinometer's X and Y, last frames
  // The number Export would write with the last frame of data.
  std::optional<std::int64_t> FExportNo;
  bool FOscHiddenInOperation = false, FOscLangInOperation = false;
  bool FEnvelopeNew = false, FWasPlaying = false;
  std::optional<TOscControlData> FRecordingAt;
  int FRecordedFrames = 0;

  void Begin(const char* window) {
    FConfig = std::make_unique<TTestConfigDir>();
    const auto seed = static_cast<std::uint64_t>(EnvDouble("QOR_EXPLORE_SEED", 1));
    X = std::make_unique<TExplorer>(window, seed, FConfig->Path().toStdString());
    // Files the windows write into the working folder (the debug window's envelope)
    // go to the run's own folder; the action list stays where the run was started.
    FStartDir = QDir::currentPath();
    QDir::setCurrent(FConfig->Path());
    TQorApplication::SetErrorReporter([this](const QString& t) {
      if (X)
        X->FErrorsSeen << t;
    });
    // By design, not a fault: an input/output exception (a port that vanished under an
    // operation, a file that cannot be written) ends its flow and the general error
    // report shows it. The port's messages are always in Russian.
    X->KnownFaults["io-error-report"] =
        "by design: an input/output exception shown by the general error report";
    // Reported, not failed: programs running beside this one (other tests against their
    // own simulators) reuse the pseudo-terminal numbers; a client of theirs that opens
    // its device again after its simulator ended reaches this one (seen with seeds 11
    // and 13 while other runs went on), and the requests cannot be told apart.
    X->KnownFaults["module-error-over-dialog"] =
        "by design: a sensor operation's error box comes when the operation ends, over "
        "whatever dialog the user has open";
    X->KnownFaults["request-while-idle"] =
        "not this run's: a client of a program beside it reached its simulator";
    FBaseThreads = ThreadCount();
    FBoxCounter = std::make_unique<TBoxCounter>([this] {
      if (X)
        ++X->BoxesShown;
    });
    qApp->installEventFilter(FBoxCounter.get());
    // Both characteristics on, so that the editor has something to open.
    WriteSensorMemory(X->Sim().Memory());
    // The inclinometer's runs see the sensor tilted, mostly on its side, in every start.
    if (std::string_view(window) == "accel")
      X->Sim().TiltOneIn = 1;
    X->StartSim();
  }
  // The checks at the end fail the test as any other invariant does.
  void EndChecks() {
    X->EndChecks(FBaseThreads);
    if (!X->Failure().empty()) {
      std::fputs(X->Failure().c_str(), stdout);
      QFAIL("an invariant broke at the end; the seed and the actions are above");
    }
  }
  void Explore() {
    const bool ok = X->Run(EnvDouble("QOR_EXPLORE_SECONDS", 20),
                           static_cast<long>(EnvDouble("QOR_EXPLORE_STEPS", 0)),
                           qgetenv("QOR_EXPLORE_STRICT") == "1");
    if (!ok) {
      std::fputs(X->Failure().c_str(), stdout);
      QFAIL("an invariant broke; the seed and the actions are above");
    }
  }

  // Configuration window: the shown values are what it saves (saved, opened again,
  // shown alike); while an operation runs nothing else can be started.
  void ConfigChecks(TConfMainForm& w, std::vector<TViolation>& v) {
    EditorChecks(w, v);
    // The compare list goes with the window: a compare under way when it was closed
    // shows nothing, also when it ends later.
    if (!w.isVisible() && w.CompareForm().isVisible())
      v.push_back({"closed-shows-list", "the compare list is shown while its window is closed"});
    // A language change reaches every open dialog of the window.
    if (w.Lang() == 0)
      for (QWidget* d :
           {static_cast<QWidget*>(&w.CharactForm()), static_cast<QWidget*>(&w.CompareForm())})
        if (d->isVisible()) {
          QStringList texts{d->windowTitle()};
          for (QLabel* l : d->findChildren<QLabel*>())
            if (l->isVisible())
              texts << l->text();
          for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            if (b->isVisible())
              texts << b->text();
          for (const QString& t : texts)
            if (HasCyrillic(t)) {
              v.push_back({"language-not-followed",
                           Name(d) + " shows '" + t.toStdString() + "' in English"});
              break;
            }
        }
    const auto [typed, end] = X->TakeTyped();
    const bool onPage = typed && w.PageControl()->isAncestorOf(typed);
    // A value typed without Enter and then Save, Write or Compare (the window's own
    // action "type, then ..."): the tool bar took it, so the field shows what it holds.
    if (onPage && FTypedThenTool && !ShowsItsValue(typed))
      v.push_back({"typed-not-taken", Name(typed) + " shows '" + typed->text().toStdString() +
                                          "' after " + *FTypedThenTool +
                                          ", which did not take it"});
    FTypedThenTool.reset();
    // Every other numeric field shows the value it holds.
    if (!QApplication::activeModalWidget())
      for (QLineEdit* e : w.PageControl()->findChildren<QLineEdit*>())
        if (e->isVisible() && !e->hasFocus() && !ShowsItsValue(e)) {
          v.push_back({"field-not-its-value",
                       Name(e) + " shows '" + e->text().toStdString() + "', its value differs"});
          break;
        }
    TSensorModule& sm = w.Sensor();
    if (sm.SM_Status() != st_SM_Idle) {
      // A cancelled or failed operation ends on the module's next step, after its dialog
      // has closed: unlocked for that moment is right; for half a second it is not.
      std::string enabled;
      for (const char* name :
           {"TLB_Btn_Open", "TLB_Btn_Save", "TLB_Btn_Read", "TLB_Btn_Write", "TLB_Btn_Convert"})
        if (auto* b = w.findChild<QAbstractButton*>(name);
            b && b->isEnabled() && w.isVisible() && !QApplication::activeModalWidget())
          enabled += std::string(enabled.empty() ? "" : ", ") + name;
      if (enabled.empty())
        FUnlockedSince.reset();
      else if (!FUnlockedSince)
        FUnlockedSince = Clock::now();
      else if (Clock::now() - *FUnlockedSince > 500ms)
        v.push_back({"not-locked", enabled +
                                       " enabled for half a second while an operation "
                                       "runs (sensor module status " +
                                       std::to_string(static_cast<int>(sm.SM_Status())) + ")"});
      return;
    }
    FUnlockedSince.reset();
    if (!w.DeviceJobActive()) {
      // Shown = held: every page field holds the image's value and shows it.
      if (const auto m = w.FieldMismatches(); !m.empty())
        v.push_back({"field-not-image", m.front()});
      // An empty image shows an empty Information page: no file, checksum or serial
      // number of one before.
      if (w.isVisible() && !w.ROM().DataFlag()) {
        const auto lang = static_cast<std::uint32_t>(w.Lang());
        const auto blank = ConfFileInfoBlank(lang);
        const std::array<std::pair<const char*, std::string>, 4> labels{
            {{"PG_Inf_Label1", blank[0]},
             {"PG_Inf_Label2", blank[1]},
             {"PG_Inf_Label3", blank[2]},
             {"PG_Inf_Label6", ConfDeviceInfoBlank(lang).SerialNumber.value_or("")}}};
        for (const auto& [name, text] : labels)
          if (const auto* l = w.findChild<QLabel*>(name); l && l->text().toStdString() != text) {
            v.push_back({"information-not-image", std::string(name) + " shows '" +
                                                      l->text().toStdString() +
                                                      "' while the image is empty"});
            break;
          }
      }
    }
    // After a value is confirmed on a page (Enter, Tab), the image and a saved file
    // hold what the field shows; otherwise now and then.
    const bool confirmed = onPage && (end == TExplorer::te_Enter || end == TExplorer::te_Tab);
    if (confirmed || X->Rng()() % 3 == 0)
      SaveCheck(w, v);
  }

  // Saved, opened again: shown alike.
  void SaveCheck(TConfMainForm& w, std::vector<TViolation>& v) {
    auto* save = w.findChild<QAbstractButton*>("TLB_Btn_Save");
    if (!w.isVisible() || !save || !save->isEnabled() || QApplication::activeModalWidget() ||
        w.Sensor().SM_Status() != st_SM_Idle)
      return;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != &w && top->isVisible() && top->windowType() != Qt::ToolTip)
        return; // a dialog of the window is open: the user cannot save now
    const auto path = X->Dir() / "check.data";
    std::filesystem::remove(path);
    X->SetQuiet(true);
    const auto askSave = w.AskSaveFileName;
    const auto askOpen = w.AskOpenFileName;
    w.AskSaveFileName = [&] { return QString::fromStdString(path.string()); };
    w.AskOpenFileName = [&] { return QString::fromStdString(path.string()); };
    w.SaveClick();
    FCheckSaved = std::filesystem::exists(path);
    // What the window shows once saved: Save confirms a value still being typed, as
    // leaving the field would (config seeds 1215127, 1215128 saved the value before it).
    const auto shown = ShownValues(w);
    for (QLineEdit* e : w.PageControl()->findChildren<QLineEdit*>())
      if (e->isVisible() && !ShowsItsValue(e)) {
        v.push_back({"shown-not-saved", Name(e) + " shows '" + e->text().toStdString() +
                                            "' after Save, which saved its value before"});
        break;
      }
    if (std::filesystem::exists(path)) {
      std::filesystem::copy_file(path, X->Dir() / "saved.data",
                                 std::filesystem::copy_options::overwrite_existing);
      w.OpenClick();
      const auto reopened = ShownValues(w);
      for (const auto& [name, value] : shown)
        if (reopened.contains(name) && reopened.at(name) != value) {
          v.push_back({"shown-not-saved", name + " showed " + std::to_string(value) +
                                              ", the saved file holds " +
                                              std::to_string(reopened.at(name))});
          break;
        }
    }
    w.AskSaveFileName = askSave;
    w.AskOpenFileName = askOpen;
    X->SetQuiet(false);
  }

  // The characteristic editor shows what it holds: the table's cells or the factors are
  // its data's numbers, in the panel of its kind.
  void EditorChecks(TConfMainForm& w, std::vector<TViolation>& v) {
    TConfCharactForm& f = w.CharactForm();
    if (!f.isVisible())
      return;
    const TConfCharactData& d = f.Data();
    auto differs = [&](const std::string& what, const QString& shown, float held) {
      if (shown.toStdString() == ConfCharactNumberText(held))
        return false;
      v.push_back({"editor-shows-other", "the characteristic editor (" +
                                             std::to_string(f.CharactCode()) + ") shows " + what +
                                             " '" + shown.toStdString() + "' and holds " +
                                             ConfCharactNumberText(held)});
      return true;
    };
    if (f.FormType() == cft_Table) {
      const auto* g = f.Grid();
      if (!f.TablePanel()->isVisible() || g->rowCount() != d.TablePointsCount()) {
        v.push_back({"editor-shows-other", "the characteristic editor holds a table of " +
                                               std::to_string(d.TablePointsCount()) +
                                               " points and shows " +
                                               std::to_string(g->rowCount()) + " rows"});
        return;
      }
      if (QApplication::focusWidget() && g->isAncestorOf(QApplication::focusWidget()))
        return;
      for (int r = 0; r < d.TablePointsCount(); ++r) {
        const QTableWidgetItem* x = g->item(r, 1);
        const QTableWidgetItem* y = g->item(r, 2);
        if (differs("X of point " + std::to_string(r + 1), x ? x->text() : QString(),
                    d.TableData(r).X) ||
            differs("Y of point " + std::to_string(r + 1), y ? y->text() : QString(),
                    d.TableData(r).Y))
          return;
      }
    } else {
      if (!f.PolyPanel()->isVisible()) {
        v.push_back({"editor-shows-other", "the characteristic editor holds factors and does "
                                           "not show them"});
        return;
      }
      for (int k = 0; k < ConfPolyFactorCount; ++k)
        if (!f.PolyEdit(k)->hasFocus() &&
            differs("K" + std::to_string(k), f.PolyEdit(k)->text(), d.PolyData(k)))
          return;
    }
  }

  // What OK applied is what the image holds for the editor's characteristic.
  void AppliedCheck(TConfMainForm& w) {
    const TConfCharactForm& f = w.CharactForm();
    const TConfCharactData& d = f.Data();
    const bool speed = f.CharactCode() == 1;
    const T_ROM_Module& rom = w.ROM();
    auto value = [&](const std::string& p) {
      const auto r = ConfReadParam(rom, p);
      return r ? static_cast<float>(r->Value) : std::nanf("");
    };
    auto check = [&](const std::string& p, float held) {
      if (value(p) == held)
        return false;
      X->Violation({"editor-applied-other", "OK in the characteristic editor left " + p + " " +
                                                std::to_string(value(p)) + ", the editor held " +
                                                std::to_string(held)});
      return true;
    };
    if (f.FormType() == cft_Table) {
      const std::string t = speed ? "Calc_US_Speed_Table_" : "Calc_Vol_Table_";
      if (check(t + "Count", static_cast<float>(d.TablePointsCount())))
        return;
      for (int i = 0; i < d.TablePointsCount(); ++i)
        if (check(t + ROMIdx(i) + "_X", d.TableData(i).X) ||
            check(t + ROMIdx(i) + "_Y", d.TableData(i).Y))
          return;
    } else {
      const std::string k = speed ? "Calc_US_Speed_Factors_" : "Calc_Vol_Factors_";
      for (int i = 0; i < ConfPolyFactorCount; ++i)
        if (check(k + ROMIdx(i), d.PolyData(i)))
          return;
    }
  }

  // A numeric field of any page that can be typed into, its page shown (as the user goes
  // there); none while a dialog is open or the window is closed.
  static QLineEdit* PageField(TConfMainForm& w, std::mt19937_64& rng) {
    QTabWidget* tabs = w.PageControl();
    if (!w.isVisible() || !tabs->isEnabled() || QApplication::activeModalWidget())
      return nullptr;
    std::vector<std::pair<QLineEdit*, QWidget*>> fields;
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget* page = tabs->widget(i);
      if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
        continue;
      for (TEditNumBase* e : page->findChildren<TEditNumBase*>())
        if (e->isVisibleTo(page) && e->isEnabledTo(page) && !e->isReadOnly())
          fields.emplace_back(e, page);
    }
    if (fields.empty())
      return nullptr;
    const auto [e, page] = fields[rng() % fields.size()];
    tabs->setCurrentWidget(page);
    return e->isVisible() && e->isEnabled() ? e : nullptr;
  }
  QLineEdit* PageField(TConfMainForm& w) { return PageField(w, X->Rng()); }

  // The configuration window's own actions and checks (also the launcher's window).
  void SetUpConfig(TConfMainForm& w, bool ownActions) {
    TConfCharactForm& f = w.CharactForm();
    f.OnUpdateData = [this, &w, own = f.OnUpdateData] {
      if (own)
        own();
      AppliedCheck(w);
    };
    // A line of the compare list asks for its field: the field is then shown, also in a
    // group that the interface mode hides.
    TConfCompareForm& cf = w.CompareForm();
    cf.OnGoToField = [this, &w, own = cf.OnGoToField](const std::string& param) {
      if (own)
        own(param);
      if (!w.isVisible() || !w.PageControl()->isEnabled())
        return;
      for (TEditNumBase* e : w.PageControl()->findChildren<TEditNumBase*>())
        if (w.FieldParam(e) == param && !e->isVisible()) {
          X->Violation({"field-not-shown", "the compare list's line of " + param +
                                               " was asked for and its field is not shown"});
          return;
        }
    };
    // The list compares the image the window shows: the characteristic editor's edits
    // are applied or discarded first (the window asks), never left aside.
    QObject::connect(cf.List()->model(), &QAbstractItemModel::rowsInserted, &cf, [this, &w] {
      // (A language change fills the list again with the same lines in the other language.)
      if (w.CharactForm().isVisible() && w.CharactForm().Modified() && !w.DeviceJobActive() &&
          w.Sensor().SM_Status() == st_SM_Idle &&
          X->LastAction().find("language") == std::string::npos)
        X->Violation({"compare-past-editor", "the compare list was filled while the "
                                             "characteristic editor holds edits not applied"});
    });
    if (!ownActions)
      return;
    // A value typed into a page's field, no Enter, then a tool bar button.
    // A text the field refuses stops the tool bar's flow: it goes on with no value other
    // than the one typed (click says whether it went on: saved, or the sensor busy).
    auto typeThen = [this, &w](const char* tool, std::function<bool()> click) {
      return [this, &w, tool, click] {
        // Save, Write and Compare settle an open editor first (a question of their own):
        // these go without it.
        if (w.CharactForm().isVisible())
          return;
        QLineEdit* e = PageField(w);
        if (!e)
          return;
        const QStringList& texts = TExplorer::NumberTexts();
        if (!X->TypeField(e, texts[static_cast<int>(X->Rng()() % texts.size())],
                          TExplorer::te_Nothing))
          return;
        auto* num = qobject_cast<TEditNumBase*>(e);
        const int refusals = num ? num->RefusalCount() : 0;
        FTypedThenTool = tool;
        if (click() && num && num->RefusalCount() > refusals)
          X->Violation({"went-on-after-refusal", std::string(tool) +
                                                     " went on although the text typed into " +
                                                     Name(e) + " was refused"});
      };
    };
    auto sensorBusy = [&w] { return w.Sensor().SM_Status() != st_SM_Idle || w.DeviceJobActive(); };
    X->Actions.push_back({"type, no Enter, then Save", 3, typeThen("Save", [this, &w] {
                            std::vector<TViolation> v;
                            FCheckSaved = false;
                            SaveCheck(w, v);
                            for (TViolation& x : v)
                              X->Violation(std::move(x));
                            return FCheckSaved;
                          })});
    X->Actions.push_back({"type, no Enter, then Write", 2, typeThen("Write", [&w, sensorBusy] {
                            w.WriteClick();
                            return sensorBusy();
                          })});
    X->Actions.push_back(
        {"type, no Enter, then Compare with the sensor", 1, typeThen("Compare", [&w, sensorBusy] {
           w.CompareWithSensorClick();
           return sensorBusy();
         })});
    // Numbers typed as users type them, confirmed.
    X->Actions.push_back({"type a number into a page's field", 8, [this, &w] {
                            QLineEdit* e = PageField(w);
                            if (!e)
                              return;
                            const QStringList& texts = TExplorer::NumberTexts();
                            X->TypeField(e, texts[static_cast<int>(X->Rng()() % texts.size())],
                                         X->Rng()() % 2 ? TExplorer::te_Enter : TExplorer::te_Tab);
                          }});
    X->Actions.push_back({"open a characteristic editor", 3, [this, &w] {
                            if (QApplication::activeModalWidget() || !w.isVisible())
                              return;
                            if (X->Rng()() % 2)
                              w.SpeedCharactClick();
                            else
                              w.VolumeCharactClick();
                          }});
    // The progress window keeps the window locked until it is answered.
    X->Actions.push_back({"answer the progress window", 3, [&w] {
                            if (!w.PcsForm().isVisible() || QApplication::activeModalWidget())
                              return;
                            for (QPushButton* b : w.PcsForm().findChildren<QPushButton*>())
                              if (b->isVisible() && b->isEnabled()) {
                                QTest::mouseClick(b, Qt::LeftButton);
                                return;
                              }
                          }});
    X->Actions.push_back({"compare with the sensor", 1, [&w] {
                            if (!QApplication::activeModalWidget() && w.isVisible())
                              w.CompareWithSensorClick();
                          }});
    X->Actions.push_back({"close while the sensor is busy", 1, [&w] {
                            if (!QApplication::activeModalWidget() &&
                                w.Sensor().SM_Status() != st_SM_Idle)
                              w.close();
                          }});
    X->Actions.push_back({"language changed in the launcher", 1, [&w] {
                            TUtilGenSettings g = w.UtilGenSettings();
                            g.Lang = g.Lang == 0 ? 1 : 0;
                            w.SetUtilGenSettings(g);
                          }});
    // A configuration from elsewhere, opened and saved as it came: the file is the same.
    X->Actions.push_back({"open a configuration from elsewhere, save it untouched", 3,
                          [this, &w] { OpenForeignAndSave(w); }});
    // A tool button's key (its tip names it) does what the button does, in either language.
    X->Actions.push_back({"a tool button's key", 2, [this, &w] { ToolKey(w); }});
    X->Actions.push_back(
        {"double-click a line of the compare list", 2, [this, &w] {
           TConfCompareForm& form = w.CompareForm();
           QTreeWidget* list = form.List();
           QWidget* modal = QApplication::activeModalWidget();
           if (!form.isVisible() || (modal && modal != &form) || list->topLevelItemCount() == 0)
             return;
           QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(
               X->Rng()() % static_cast<std::uint64_t>(list->topLevelItemCount())));
           list->scrollToItem(item);
           QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(item).center());
         }});
    // The sensor given a new address by a write with its read-back; the settings follow
    // the sensor's address (as a user sets the port's address after such a write).
    X->Actions.push_back(
        {"a new address for the sensor, written with its read-back", 1, [this, &w] {
           if (!w.isVisible() || QApplication::activeModalWidget() || w.CharactForm().isVisible())
             return;
           QLineEdit* e = nullptr;
           for (TEditNumBase* n : w.PageControl()->findChildren<TEditNumBase*>())
             if (w.FieldParam(n) == "Int_MB_Address" && n->isEnabled())
               e = n;
           if (!e)
             return;
           w.PageControl()->setCurrentWidget(
               w.PageControl()->widget(w.PageControl()->indexOf(e->parentWidget()) >= 0
                                           ? w.PageControl()->indexOf(e->parentWidget())
                                           : w.PageControl()->currentIndex()));
           for (int i = 0; i < w.PageControl()->count() && !e->isVisible(); ++i)
             w.PageControl()->setCurrentIndex(i);
           if (!e->isVisible() ||
               !X->TypeField(e, QString::number(1 + X->Rng()() % 20), TExplorer::te_Enter))
             return;
           w.SetVerifyEnabled(true);
           w.WriteClick();
         }});
    X->Actions.push_back({"the settings follow the sensor's address", 1, [this, &w] {
                            const auto bytes = FileBytes(X->Sim().Memory());
                            if (bytes.size() != ROM_MEM_SIZE ||
                                w.Sensor().SM_Status() != st_SM_Idle)
                              return;
                            std::array<std::uint8_t, ROM_MEM_SIZE> img{};
                            std::copy(bytes.begin(), bytes.end(), img.begin());
                            T_ROM_Module m;
                            m.RM_Load_To_ROMMem(img);
                            std::uint8_t address = 0;
                            TUtilGenSettings g = w.UtilGenSettings();
                            if (m.RM_Get_UInt8_Value("Int_MB_Address", address) && address != 0 &&
                                address != g.MBAddress) {
                              g.MBAddress = address;
                              w.SetUtilGenSettings(g);
                            }
                          }});
    // An edit in the characteristic editor (a factor, a table's cell), and OK now and then.
    X->Actions.push_back({"edit the characteristic editor", 2, [this, &w] { EditCharact(w); }});
  }

  void OpenForeignAndSave(TConfMainForm& w) {
    if (!w.isVisible() || QApplication::activeModalWidget() ||
        w.Sensor().SM_Status() != st_SM_Idle || w.DeviceJobActive() || w.CharactForm().isVisible())
      return;
    for (TEditNumBase* e : w.PageControl()->findChildren<TEditNumBase*>())
      if (e->Editing())
        return;
    const auto from = X->Dir() / "elsewhere.data", to = X->Dir() / "untouched.data";
    if (!WriteForeignImage(X->Dir() / "start.data", from, X->Rng()))
      return;
    std::filesystem::remove(to);
    const auto askSave = w.AskSaveFileName;
    const auto askOpen = w.AskOpenFileName;
    w.AskOpenFileName = [from] { return QString::fromStdString(from.string()); };
    w.AskSaveFileName = [to] { return QString::fromStdString(to.string()); };
    X->SetQuiet(true);
    const int told = X->MessagesThisAction() + X->BoxesShown;
    w.OpenClick();
    // Opened as it is (no question, no message), then saved.
    const bool opened = told == X->MessagesThisAction() + X->BoxesShown && w.ROM().DataFlag();
    if (opened)
      w.SaveClick();
    X->SetQuiet(false);
    w.AskSaveFileName = askSave;
    w.AskOpenFileName = askOpen;
    const auto a = FileBytes(from), b = FileBytes(to);
    if (!opened || a.size() != ROM_MEM_SIZE || b.size() != ROM_MEM_SIZE || a == b)
      return;
    const TConfCompareResult diff =
        ConfCompareImages(std::span<const std::uint8_t, ROM_MEM_SIZE>(a.data(), ROM_MEM_SIZE),
                          std::span<const std::uint8_t, ROM_MEM_SIZE>(b.data(), ROM_MEM_SIZE));
    X->Violation(
        {"untouched-save-differs",
         "a configuration opened and saved untouched differs from its file" +
             (diff.Rows.empty() ? std::string(" (in its bytes)")
                                : " in " + diff.Rows.front().Name + ": " + diff.Rows.front().Mine +
                                      " became " + diff.Rows.front().Other)});
  }

  void ToolKey(TConfMainForm& w) {
    if (!w.isVisible() || QApplication::activeModalWidget())
      return;
    std::vector<std::pair<QToolButton*, QKeySequence>> keys;
    for (QToolButton* b : w.findChildren<QToolButton*>())
      if (const QKeySequence k = TipKey(b); b->isVisible() && b->isEnabled() && !k.isEmpty())
        keys.emplace_back(b, k);
    if (keys.empty())
      return;
    const auto [b, k] = keys[X->Rng()() % keys.size()];
    if (!w.isActiveWindow()) {
      w.activateWindow();
      if (!QTest::qWaitForWindowActive(&w, 1000))
        return;
    }
    // (The wait ran events: an operation may have begun, which disables the button.)
    if (!b->isVisible() || !b->isEnabled() || QApplication::activeModalWidget())
      return;
    X->Note("key " + k.toString().toStdString() + " for " + Name(b));
    // A field being typed into may keep a key for itself (Ctrl+K: delete to the end), and
    // another window just shown (the compare list) may take the activation back: the
    // key is pressed then, and not judged.
    bool inField = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      inField = inField || (top != &w && top->isVisible() && top->windowType() != Qt::ToolTip &&
                            top->windowType() != Qt::Popup);
    int clicks = 0;
    const auto counted = QObject::connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClick(&w, k[0].key(), k[0].keyboardModifiers());
    QObject::disconnect(counted);
    if (clicks == 0 && !inField)
      X->Violation({"key-does-nothing", k.toString().toStdString() + " did not press " + Name(b) +
                                            ", whose tip names it"});
  }

  void EditCharact(TConfMainForm& w) {
    TConfCharactForm& f = w.CharactForm();
    const QWidget* modal = QApplication::activeModalWidget();
    if (!f.isVisible() || (modal && modal != &f))
      return;
    const QStringList& texts = TExplorer::NumberTexts();
    const QString text = texts[static_cast<int>(X->Rng()() % texts.size())];
    if (f.FormType() == cft_Table) {
      TConfStringGridExt* g = f.Grid();
      if (g->rowCount() == 0 || !g->isVisible())
        return;
      const int row = static_cast<int>(X->Rng()() % static_cast<std::uint64_t>(g->rowCount()));
      const int col = 1 + static_cast<int>(X->Rng()() % 2);
      const QPoint at = g->visualRect(g->model()->index(row, col)).center();
      X->Note("cell (" + std::to_string(row) + "," + std::to_string(col) + ") '" +
              text.toStdString() + "'");
      QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
      if (QWidget* e = QApplication::focusWidget(); e && e != g && g->isAncestorOf(e)) {
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
      }
    } else {
      QLineEdit* e = f.PolyEdit(static_cast<int>(X->Rng()() % ConfPolyFactorCount));
      if (!e || !e->isVisible() || !e->isEnabled())
        return;
      X->TypeField(e, text, X->Rng()() % 2 ? TExplorer::te_Enter : TExplorer::te_Tab);
    }
    modal = QApplication::activeModalWidget();
    if (X->Rng()() % 3 == 0 && f.OkButton()->isVisible() && f.OkButton()->isEnabled() &&
        (!modal || modal == &f))
      QTest::mouseClick(f.OkButton(), Qt::LeftButton);
  }

  // Oscilloscope window: a closed window streams no more, nor connects for a stream. A
  // write it started (characteristics, a calibration) goes on to its end in its progress
  // dialog, which the close leaves on the screen so that the user sees the result
  // (seed 1214451 closed the window during a write); such a write must be seen, in that
  // dialog or in one it asks (the password).
  void OscChecks(TOscMainForm& w, std::vector<TViolation>& v, Clock::time_point& hiddenSince) {
    OscLockCheck(w, v);
    OscStreamChecks(w, v);
    OscDrawChecks(w, v);
    if (w.isVisible()) {
      hiddenSince = Clock::time_point{};
      return;
    }
    if (hiddenSince == Clock::time_point{})
      hiddenSince = Clock::now();
    const TSensorModule& sm = w.Sensor();
    if (Clock::now() - hiddenSince <= 1500ms || sm.SM_Status() == st_SM_Idle)
      return;
    if (sm.SM_Trans_Mode() == md_TrOsc)
      v.push_back({"closed-still-busy",
                   "the window has been closed for 1.5 s and its sensor module still streams"});
    else if (!w.PcsForm().isVisible() && !QApplication::activeModalWidget())
      v.push_back({"closed-still-busy", "the window has been closed for 1.5 s and its sensor "
                                        "module still works, with no dialog shown"});
  }

  // While a write (the curves, a calibration) runs, the DAC tab starts nothing: its
  // Write, Test and Calculate are disabled, as Start and the settings are.
  void OscLockCheck(TOscMainForm& w, std::vector<TViolation>& v) {
    const TSensorModule& sm = w.Sensor();
    if (sm.SM_Status() == st_SM_Idle) {
      FOscHiddenInOperation = FOscLangInOperation = false;
    } else {
      FOscHiddenInOperation = FOscHiddenInOperation || !w.isVisible();
      FOscLangInOperation = FOscLangInOperation || X->LastAction().starts_with("language");
    }
    const bool writing = sm.SM_Status() != st_SM_Idle && sm.SM_Trans_Mode() != md_TrOsc &&
                         w.isVisible() && !QApplication::activeModalWidget();
    auto enabled = [&](std::initializer_list<const char*> names) {
      std::string list;
      for (const char* name : names)
        if (auto* b = w.findChild<QAbstractButton*>(name);
            writing && b && b->isVisible() && b->isEnabled())
          list += std::string(list.empty() ? "" : ", ") + name;
      return list;
    };
    // Write and Start would go to the line; Test and Calculate refuse without a stream.
    const std::string writes = enabled({"FM1_WRITE_BTN", "FStartBtn"});
    const std::string others = enabled({"FM1_TEST_BTN", "FM1_CALC_BTN"});
    const std::string all = writes + (writes.empty() || others.empty() ? "" : ", ") + others;
    if (all.empty()) {
      FOscUnlockedSince.reset();
      return;
    }
    if (!FOscUnlockedSince)
      FOscUnlockedSince = Clock::now();
    if (Clock::now() - *FOscUnlockedSince <= 500ms)
      return;
    // Which operation: the DAC tab's write, or a calibration's (started from the tool,
    // after the stream it took its readings from was stopped).
    const std::string& by = X->Modules.empty() ? std::string() : X->Modules.front().StartedBy;
    const bool dacWrite = by.find("FM1_WRITE_BTN") != std::string::npos ||
                          by.find("the DAC tab's Write") != std::string::npos;
    const char* id = FOscHiddenInOperation ? "reopened-not-locked"
                     : FOscLangInOperation ? "language-unlocks"
                     : !dacWrite           ? "calibration-not-locked"
                     : writes.empty()      ? "dac-tab-not-locked"
                                           : "not-locked";
    v.push_back({id, all +
                         " enabled for half a second while the sensor module runs a write "
                         "(status " +
                         std::to_string(static_cast<int>(sm.SM_Status())) + ")" +
                         (FOscHiddenInOperation ? ", the window closed and shown again since"
                          : FOscLangInOperation ? ", the language changed since"
                                                : "")});
  }

  // While frames come: requests keep flowing whatever box is open; the profiles change
  // only through Save (the profile's button or the settings dialog's OK).
  void OscStreamChecks(TOscMainForm& w, std::vector<TViolation>& v) {
    const bool streaming = w.Streaming() && FFrames > FFramesAtStart && !w.Playing();
    if (streaming && QApplication::activeModalWidget() && X->Sim().Alive()) {
      if (!FBoxSince) {
        FBoxSince = Clock::now();
        FRequestsAtBox = X->Sim().OscRequests();
      } else if (Clock::now() - *FBoxSince > 2s) {
        if (X->Sim().OscRequests() == FRequestsAtBox)
          v.push_back({"box-stops-stream", "no frame was asked for in the 2 s that " +
                                               Name(QApplication::activeModalWidget()) +
                                               " has been open"});
        FBoxSince = Clock::now();
        FRequestsAtBox = X->Sim().OscRequests();
      }
    } else {
      FBoxSince.reset();
    }
    // A playback takes the display over while it runs; when it ends, the display shows
    // the values of before again, or those of the profile chosen (or saved) during it.
    const TOscGenSettings& stn = w.OscPanel().OscSettings();
    const TOscControlData display = w.OscPanel().GetOscCtrlParam();
    const int prof = stn.ProfIndex;
    const bool inSlots = prof >= 0 && prof < OscProfSlots;
    if (w.Playing()) {
      if (inSlots && FPlayProf &&
          (prof != FPlayProf->first ||
           stn.Prof[static_cast<std::size_t>(prof)].Ctr != FPlayProf->second)) {
        FAfterPlay = stn.Prof[static_cast<std::size_t>(prof)].Ctr;
        FPlayProf.emplace(prof, stn.Prof[static_cast<std::size_t>(prof)].Ctr);
      }
      FPlaySeen = true;
    } else {
      // (A profile never set, period 0, has no values to keep: the window sets its own.)
      if (FPlaySeen && FAfterPlay && FAfterPlay->Period != 0 &&
          (display.Period != FAfterPlay->Period || display.Offset != FAfterPlay->Offset))
        v.push_back({"play-end-display", "after the playback the display shows period " +
                                             std::to_string(display.Period) + ", offset " +
                                             std::to_string(display.Offset) + "; it showed " +
                                             std::to_string(FAfterPlay->Period) + ", " +
                                             std::to_string(FAfterPlay->Offset) +
                                             " before it (or its profile chosen during it)"});
      FPlaySeen = false;
      FAfterPlay = display;
      FPlayProf.reset();
      if (inSlots)
        FPlayProf.emplace(prof, stn.Prof[static_cast<std::size_t>(prof)].Ctr);
    }
    const TOscGenSettings now = w.OscPanel().OscSettings();
    // A profile never set (the window's defaults not yet applied) has no values to keep.
    if (FProfiles && FProfiles->Prof[0].Ctr.Period != 0) {
      const std::string& last = X->LastAction();
      const bool saved = last.find("FProfSaveBtn") != std::string::npos ||
                         last.find("OkBtn") != std::string::npos ||
                         last.find("modal OscSettingsForm") != std::string::npos;
      for (int i = 0; i < OscProfSlots; ++i)
        if (now.Prof[static_cast<std::size_t>(i)].Ctr !=
                FProfiles->Prof[static_cast<std::size_t>(i)].Ctr &&
            !saved) {
          const TOscControlData& a = FProfiles->Prof[static_cast<std::size_t>(i)].Ctr;
          const TOscControlData& b = now.Prof[static_cast<std::size_t>(i)].Ctr;
          v.push_back({"profile-changed", "profile " + std::to_string(i + 1) +
                                              " changed from period " + std::to_string(a.Period) +
                                              ", offset " + std::to_string(a.Offset) + " to " +
                                              std::to_string(b.Period) + ", " +
                                              std::to_string(b.Offset) + " without Save"});
          break;
        }
    }
    FProfiles = now;
  }

  // What the window draws and where: the inclinometer opens beside the control panel,
  // never over Start, Stop and Settings; in the DAC tab's edit mode the cursor has no
  // readout (it would lie over the curve being dragged).
  void OscDrawChecks(TOscMainForm& w, std::vector<TViolation>& v) {
    const bool accelShown = w.isVisible() && w.AccelForm().isVisible();
    if (accelShown && !FAccelShown) {
      const QRect tool = w.AccelForm().frameGeometry();
      for (QAbstractButton* b : {static_cast<QAbstractButton*>(w.CtrPanel().StartBtn()),
                                 static_cast<QAbstractButton*>(w.CtrPanel().StopBtn()),
                                 static_cast<QAbstractButton*>(w.CtrPanel().OptionsBtn())})
        if (b->isVisible() && tool.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) {
          v.push_back({"tool-covers-controls",
                       "the inclinometer opened over the control panel's " + Name(b)});
          break;
        }
    }
    FAccelShown = accelShown;
    TOscPanel& p = w.OscPanel();
    if (p.OscDACData().Param.GrEditEn && p.isVisible() && X->LastAction().starts_with("drag on")) {
      p.Chart()->repaint();
      if (!p.ReadoutRect().isEmpty())
        v.push_back({"readout-in-edit-mode", "the cursor's readout is drawn in the DAC tab's "
                                             "edit mode, over the curves being dragged"});
    }
  }

  // Each frame shown in a stream is placed with the values of the request that produced
  // it (the simulator's log): three frames in a row on other values are a display whose
  // values are not the sensor's.
  void FrameShown(TOscMainForm& w, const TOscMeasData& m) {
    ++FFrames;
    if (!FFrameSeen) {
      FFrameSeen = true;
      FEnvelopeNew = true;
      if (!w.Playing())
        ++X->Connections;
    }
    if (w.Playing() != FWasPlaying)
      FEnvelopeNew = true;
    FWasPlaying = w.Playing();
    // A stream that connects, and a playback, start their own envelope: at their first
    // phase frame it holds that phase only.
    const auto phases = static_cast<int>(OscPhaseCount);
    if (FEnvelopeNew && m.Conv.ADCStep >= 0 && m.Conv.ADCStep < phases) {
      FEnvelopeNew = false;
      const TADCAverMax& env = w.CalcModule().CalcData().ADCAverMax;
      for (std::size_t i = 0; i < OscADCMax; ++i)
        for (int ph = 0; ph < phases; ++ph)
          if (ph != m.Conv.ADCStep && env.Data[i][static_cast<std::size_t>(ph)] != 0) {
            X->Violation({"envelope-mixed", std::string("the first frame of a ") +
                                                (w.Playing() ? "playback" : "stream") +
                                                " shows an envelope with phase " +
                                                std::to_string(ph) + " of what came before"});
            i = OscADCMax;
            break;
          }
    }
    // The envelope lies where its frames were taken, and the display shows the values of
    // the frames that come (a stream's requests, a playback's recording) once it has held
    // its own for a second: a display that shows other values draws them at wrong times.
    // Export writes the last frame of data with its own number: a zero-line frame (which
    // carries no data) changes neither.
    if (m.Conv.ADCStep < 200)
      FExportNo = w.LastFrameNo();
    else if (FExportNo && w.LastFrameNo() != *FExportNo)
      X->Violation({"export-mixed", "after a zero-line frame Export would write frame number " +
                                        std::to_string(w.LastFrameNo()) + " with the data of " +
                                        std::to_string(*FExportNo)});
    // A sensor lying still shows steady angles: none jumps away and back from one frame
    // to the next (lying on its side, where the horizontal angles are hardest to compute).
    const TAccelCalc& calc = w.AccelForm().Calc();
    if (m.Conv.ADCStep < 200 && w.AccelForm().isVisible() && calc.HasData() &&
        calc.AngleXDefined() && calc.AngleYDefined()) {
      FAngles.push_back({calc.CalcAngleX(), calc.CalcAngleY()});
      if (FAngles.size() > 3)
        FAngles.pop_front();
      const auto far = [](double a, double b) { return std::abs(a - b) > 20; };
      for (int axis = 0; FAngles.size() == 3 && axis < 2; ++axis) {
        const double a = FAngles[0][axis], b = FAngles[1][axis], c = FAngles[2][axis];
        if (far(a, b) && far(b, c) && !far(a, c)) {
          X->Violation({"angles-unsteady",
                        std::string(axis == 0 ? "X" : "Y") + " shows " + FormatShortestDouble(a) +
                            ", " + FormatShortestDouble(b) + ", " + FormatShortestDouble(c) +
                            " in three frames of a sensor lying still"});
          FAngles.clear();
        }
      }
    } else if (m.Conv.ADCStep < 200) {
      FAngles.clear();
    }
    const TOscControlData framed = m.Request.Ctr;
    if (m.Conv.ADCStep < 200) {
      const TOscControlData& env = w.OscPanel().EnvelopeCtr();
      if (env.Period != framed.Period || env.Offset != framed.Offset)
        X->Violation({"envelope-placed-other",
                      "the envelope of frames asked at period " + std::to_string(framed.Period) +
                          ", offset " + std::to_string(framed.Offset) + " is placed at " +
                          std::to_string(env.Period) + ", " + std::to_string(env.Offset)});
    }
    const TOscControlData shownCtr = w.OscPanel().GetOscCtrlParam();
    if (shownCtr.Period != FDisplayCtr.Period || shownCtr.Offset != FDisplayCtr.Offset) {
      FDisplayCtr = shownCtr;
      FDisplaySince = Clock::now();
    }
    if (X->Sim().LastOscDacMode() != 0 || w.DACCalcWorking() ||
        (shownCtr.Period == framed.Period && shownCtr.Offset == framed.Offset) ||
        Clock::now() - FDisplaySince < 1s)
      FDisplayMisses = 0;
    else if (++FDisplayMisses == 3)
      X->Violation({"display-not-framed",
                    std::string("the display shows period ") + std::to_string(shownCtr.Period) +
                        ", offset " + std::to_string(shownCtr.Offset) + " while the " +
                        (w.Playing() ? "recording's" : "stream's") + " frames come at " +
                        std::to_string(framed.Period) + ", " + std::to_string(framed.Offset)});
    if (w.Playing())
      return;
    X->Sim().Drain();
    const auto req = X->Sim().LastOscRequest();
    // A recording holds the frames of one period, offset and amplification: it ends at a
    // change rather than take frames asked for with others.
    // (The first frame recorded may have been asked for before the recording began: the
    // values are taken from the second.)
    if (!w.Recording()) {
      FRecordingAt.reset();
      FRecordedFrames = 0;
    } else if (++FRecordedFrames == 2) {
      FRecordingAt = req;
    } else if (req && FRecordingAt &&
               (req->Period != FRecordingAt->Period || req->Offset != FRecordingAt->Offset ||
                req->Power != FRecordingAt->Power))
      X->Violation({"recording-mixed",
                    "a recording begun at period " + std::to_string(FRecordingAt->Period) +
                        ", offset " + std::to_string(FRecordingAt->Offset) +
                        " goes on with frames asked for at period " + std::to_string(req->Period) +
                        ", offset " + std::to_string(req->Offset)});
    // The frame carries the values it is placed with (the display, a recording, an
    // export read them from it).
    const TOscControlData shown = m.Request.Ctr;
    if (!req || X->Sim().LastOscDacMode() != 0 || w.DACCalcWorking() ||
        (req->Period == shown.Period && req->Offset == shown.Offset)) {
      FAxisMisses = 0;
      return;
    }
    if (++FAxisMisses == 3)
      X->Violation({"frame-axis",
                    "three frames in a row drawn at period " + std::to_string(shown.Period) +
                        ", offset " + std::to_string(shown.Offset) + ", asked for at period " +
                        std::to_string(req->Period) + ", offset " + std::to_string(req->Offset)});
  }

  void SetUpOsc(TOscMainForm& w) {
    HookOscFiles(w);
    X->KnownFaults.merge(OscKnownFaults());
    w.OnFrameShown = [this, &w](const TOscMeasData& m) { FrameShown(w, m); };
    // A Start is let connect: the explorer mostly waits until the first frame is shown,
    // the module gives up, or 6 s have passed.
    QObject::connect(w.CtrPanel().StartBtn(), &QAbstractButton::clicked, [this] {
      FStartClicked = Clock::now();
      FFramesAtStart = FFrames;
      FFrameSeen = false;
    });
    X->Holding = [this, &w] {
      if (!FStartClicked)
        return false;
      if (FFrames > FFramesAtStart || Clock::now() - *FStartClicked > 6s ||
          (Clock::now() - *FStartClicked > 300ms && w.Sensor().SM_Status() == st_SM_Idle)) {
        FStartClicked.reset();
        return false;
      }
      return true;
    };
    X->Actions.push_back({"language changed in the launcher", 1, [&w] {
                            TUtilGenSettings g = w.UtilGenSettings();
                            g.Lang = g.Lang == 0 ? 1 : 0;
                            w.SetUtilGenSettings(g);
                          }});
    X->Actions.push_back(
        {"the DAC tab's Write twice", 2, [&w] {
           auto* b = w.findChild<QAbstractButton*>("FM1_WRITE_BTN");
           if (!b || !b->isVisible() || !b->isEnabled() || QApplication::activeModalWidget())
             return;
           QTest::mouseClick(b, Qt::LeftButton);
           if (b->isVisible() && b->isEnabled() && !QApplication::activeModalWidget())
             QTest::mouseClick(b, Qt::LeftButton);
         }});
    X->Actions.push_back({"the DAC tab", 2, [&w] {
                            if (QApplication::activeModalWidget())
                              return;
                            auto* b = w.findChild<QAbstractButton*>("FTabModeBtn");
                            auto* write = w.findChild<QAbstractButton*>("FM1_WRITE_BTN");
                            if (b && b->isEnabled() && write && !write->isVisible())
                              QTest::mouseClick(b, Qt::LeftButton);
                          }});
    // A box (a message, a question, a dialog) left open a while during a stream: the
    // requests go on under it.
    X->Actions.push_back({"hold the box open for 3 s", 3, [this] { X->HoldBox(3s); }});
    X->Actions.push_back(
        {"period changed during the stream", 2, [&w] {
           auto* b = w.findChild<QAbstractButton*>(
               w.Sensor().SM_Status() != st_SM_Idle ? "FPeriodPlusBtn" : "FOffsetPlusBtn");
           if (b && b->isVisible() && b->isEnabled() && !QApplication::activeModalWidget())
             QTest::mouseClick(b, Qt::LeftButton);
         }});
    w.SetUtilGenSettings(SimSettings(w.UtilGenSettings()));
    w.resize(1000, 700);
    w.show();
    X->Reopen.push_back([&w] { w.show(); });
    // After a write whose store went out and whose answer was lost (the curves, a
    // calibration) the window keeps its former image, marked unknown, and writes nothing
    // from it until a stream has read the sensor again: the sensor may hold either, so
    // there is nothing to compare (seen as the DAC bytes 584 and 661 differing).
    X->Modules.push_back(
        Watch([&w] { return &w.Sensor(); },
              [&w]() -> const T_ROM_Module* { return w.ROMUnknown() ? nullptr : &w.ROM(); },
              [&w] { return &w.PcsForm(); }));
  }

  // The window's messages and file names come from the explorer; Qt's own file dialog
  // (and its own boxes over it) is no window of ours.
  void HookOscFiles(TOscMainForm& w) {
    w.ShowMessage = [this, &w](const QString& m) { X->Message(&w, m); };
    // Record, Play, the reference's file and the export: the same files as the
    // configuration window's (one saved here, a damaged one, a missing folder, none).
    w.AskSaveFileName = [this](TOscMainForm::TFileKind) { return X->FileName(); };
    w.AskOpenFileName = [this](TOscMainForm::TFileKind) { return X->FileName(); };
    w.AskExportSize = [this](QSize shown) -> std::optional<QSize> {
      switch (X->Rng()() % 3) {
      case 0:
        return std::nullopt;
      case 1:
        return shown;
      default:
        return QSize(1200, 800);
      }
    };
  }

private slots:
  void cleanup() {
    if (FBoxCounter)
      qApp->removeEventFilter(FBoxCounter.get());
    FBoxCounter.reset();
    FStartClicked.reset();
    FOscUnlockedSince.reset();
    FBoxSince.reset();
    FProfiles.reset();
    FFrames = FFramesAtStart = 0;
    FAxisMisses = 0;
    FDisplayMisses = 0;
    FDisplayCtr = {};
    FAccelShown = false;
    FAfterPlay.reset();
    FPlayProf.reset();
    FPlaySeen = false;
    FAngles.clear();
    FExportNo.reset();
    FFrameSeen = false;
    FEnvelopeNew = FWasPlaying = false;
    FRecordingAt.reset();
    FRecordedFrames = 0;
    if (!FStartDir.isEmpty())
      QDir::setCurrent(FStartDir);
    X.reset();
    FConfig.reset();
  }

  void config() {
    Begin("config");
    auto w = std::make_unique<TConfMainForm>();
    w->AskOpenFileName = [this] { return X->FileName(); };
    w->AskSaveFileName = [this] { return X->FileName(); };
    // A compare with a configuration from elsewhere (many lines, some in groups that the
    // interface mode hides) or with the files of the other dialogs.
    w->AskCompareFileName = [this] {
      const auto other = X->Dir() / "elsewhere.data";
      return X->Rng()() % 2 && std::filesystem::exists(other)
                 ? QString::fromStdString(other.string())
                 : X->FileName();
    };
    w->AskBackupFolder = [this] { return X->FolderName(); };
    w->ShowMessage = [this, &w](TConfMainForm::TMsgKind, const QString& t) {
      X->Message(w.get(), t);
    };
    w->SetUtilGenSettings(SimSettings(w->UtilGenSettings()));
    w->show();
    X->Focus = [&w] { return w.get(); };
    X->Reopen.push_back([&w] { w->show(); });
    X->Favourites = {"TLB_Btn_Read",    "TLB_Btn_Write",   "TLB_Btn_Compare",
                     "PG_Meas_Button1", "PG_Meas_Button2", "FOkBtn"};
    X->KnownFaults.merge(ConfigKnownFaults());
    SetUpConfig(*w, true);
    // The run begins with the sensor's configuration opened from a file, as a user who
    // saved it once would: the pages have something to type into from the first step.
    {
      const auto file = X->Dir() / "start.data";
      std::filesystem::copy_file(X->Sim().Memory(), file);
      WriteForeignImage(file, X->Dir() / "elsewhere.data", X->Rng());
      w->AskOpenFileName = [file] { return QString::fromStdString(file.string()); };
      w->OpenClick();
      w->AskOpenFileName = [this] { return X->FileName(); };
    }
    X->Modules.push_back(Watch([&w] { return &w->Sensor(); }, [&w] { return &w->ROM(); },
                               [&w] { return &w->PcsForm(); }));
    X->WindowChecks = [this, &w](std::vector<TViolation>& v) { ConfigChecks(*w, v); };
    Explore();
    w.reset();
    EndChecks();
  }

  void osc() {
    Begin("osc");
    auto w = std::make_unique<TOscMainForm>();
    w->SetDebugEnable(X->Rng()() % 2 == 0);
    SetUpOsc(*w);
    X->Focus = [&w] { return w.get(); };
    X->Favourites = {"FStartBtn",      "FStopBtn",        "FTabModeBtn",     "FM1_CALC_BTN",
                     "FM1_EDIT_BTN",   "FM1_COPYCUR_BTN", "FM1_COPYALL_BTN", "FM1_TEST_BTN",
                     "FM1_WRITE_BTN",  "FM3_SAVE_BTN",    "FRecordBtn",      "FPlayBtn",
                     "FPeriodPlusBtn", "FProfSaveBtn",    "FOptionsBtn"};
    Clock::time_point hidden{};
    X->WindowChecks = [&](std::vector<TViolation>& v) { OscChecks(*w, v, hidden); };
    Explore();
    w.reset();
    EndChecks();
  }

  // The inclinometer tool of the oscilloscope window, streaming, in administrator mode
  // (both calibrations).
  void accel() {
    Begin("accel");
    auto w = std::make_unique<TOscMainForm>();
    w->SetAdminEnable(true);
    SetUpOsc(*w);
    w->AccelBtnClick();
    QTest::mouseClick(w->CtrPanel().StartBtn(), Qt::LeftButton);
    X->Focus = [&w] { return &w->AccelForm(); };
    X->Favourites = {"FStartBtn", "FStopBtn", "FCBtn", "UCBtn", "CalNextBtn"};
    // A whole calibration while frames come: each step takes the latest readings, the
    // last one writes (a factory calibration as accelerometer data, a user one in the
    // configuration).
    auto calibration = [this, &w](const char* button) {
      return [this, &w, button] {
        auto* b = w->AccelForm().findChild<QAbstractButton*>(button);
        auto* next = w->AccelForm().findChild<QAbstractButton*>("CalNextBtn");
        if (!b || !next || QApplication::activeModalWidget())
          return;
        // A calibration under way (one that a box or a slow stream held up) goes on.
        if (w->AccelForm().Calc().CalEn()) {
          if (next->isVisible() && next->isEnabled())
            QTest::mouseClick(next, Qt::LeftButton);
          return;
        }
        // Its readings come from a stream: one is started first (and let connect).
        if (!w->Streaming() || FFrames <= FFramesAtStart) {
          if (!w->Streaming() && w->CtrPanel().StartBtn()->isEnabled() && w->isVisible())
            QTest::mouseClick(w->CtrPanel().StartBtn(), Qt::LeftButton);
          return;
        }
        if (b->isVisible() && b->isEnabled())
          QTest::mouseClick(b, Qt::LeftButton);
        for (int i = 0;
             i < 8 && next->isVisible() && next->isEnabled() && !QApplication::activeModalWidget();
             ++i) {
          QTest::qWait(50);
          QTest::mouseClick(next, Qt::LeftButton);
        }
      };
    };
    X->Actions.push_back({"a whole factory calibration", 5, calibration("FCBtn")});
    X->Actions.push_back({"a whole user calibration", 1, calibration("UCBtn")});
    X->Reopen.push_back([&w] { w->AccelBtnClick(); });
    Clock::time_point hidden{};
    X->WindowChecks = [&](std::vector<TViolation>& v) { OscChecks(*w, v, hidden); };
    Explore();
    w.reset();
    EndChecks();
  }

  // The settings dialog: what OK hands on is what the dialog showed.
  void settings() {
    Begin("settings");
    auto d = std::make_unique<TUtilSettingsForm>();
    d->FStn.Gen = SimSettings(d->FStn.Gen);
    std::vector<TViolation> okViolations;
    d->FCloseOkFormEvent = [&] {
      const TUtilGenSettings& g = d->FStn.Gen;
      // A stored port that is not present shows no port and OK keeps the stored name.
      const std::string port = d->PortCombo()->currentIndex() < 0
                                   ? g.COMPort
                                   : d->PortCombo()->currentText().left(6).toStdString();
      const std::string shown = port + " " + d->BaudrateCombo()->currentText().toStdString() + " " +
                                std::to_string(d->AddressEdit()->Value()) + " " +
                                std::to_string(d->LangCombo()->currentIndex());
      const std::string kept = g.COMPort + " " + std::to_string(g.COMBaudrate) + " " +
                               std::to_string(g.MBAddress) + " " + std::to_string(g.Lang);
      if (shown != kept)
        okViolations.push_back(
            {"ok-not-shown", "OK handed on '" + kept + "', the dialog showed '" + shown + "'"});
    };
    d->open();
    X->Focus = [&d] { return d.get(); };
    X->Reopen.push_back([&d] {
      if (!d->isVisible())
        d->open();
    });
    // An address typed without Enter, then OK (activated with the focus left in the field,
    // or clicked with the mouse, which takes the focus on the press): a text the field
    // refuses keeps the dialog open (its balloon says why).
    X->Actions.push_back({"type an address, no Enter, then OK", 1, [this, &d] {
                            TEditInt* e = d->AddressEdit();
                            if (!d->isVisible() || QApplication::activeModalWidget() != d.get() ||
                                !e->isVisible() || !e->isEnabled())
                              return;
                            const QStringList& texts = TExplorer::NumberTexts();
                            if (!X->TypeField(e, texts[static_cast<int>(X->Rng()() % texts.size())],
                                              TExplorer::te_Nothing))
                              return;
                            const int refusals = e->RefusalCount();
                            const bool mouse = X->Rng()() % 2 == 0;
                            if (mouse)
                              QTest::mouseClick(d->OkButton(), Qt::LeftButton);
                            else
                              d->OkButton()->click(); // activated, the focus left where it is
                            if (e->RefusalCount() > refusals && !d->isVisible())
                              X->Violation(
                                  {mouse ? "ok-mouse-after-refusal" : "went-on-after-refusal",
                                   std::string("OK ") + (mouse ? "clicked" : "pressed") +
                                       " closed the dialog although the address typed "
                                       "was refused"});
                          }});
    X->WindowChecks = [&](std::vector<TViolation>& v) {
      v.insert(v.end(), okViolations.begin(), okViolations.end());
      okViolations.clear();
    };
    Explore();
    d.reset();
    EndChecks();
  }

  // The launcher with both windows and the settings dialog; closing it ends the program
  // (the settings are stored), and the program starts again.
  void launcher() {
    Begin("launcher");
    {
      TUtilitySettingsModule store;
      store.LoadReg();
      store.FUtilStn.Gen = SimSettings(store.FUtilStn.Gen);
      store.SaveReg();
    }
    std::unique_ptr<TConfMainForm> conf;
    std::unique_ptr<TStartForm> start;
    std::vector<TViolation> endViolations;
    auto open = [&] {
      start = std::make_unique<TStartForm>(TStartMode{});
      conf = std::make_unique<TConfMainForm>();
      // File and folder names as in the windows' own runs (seeds 1215532, 1215542).
      conf->AskOpenFileName = [this] { return X->FileName(); };
      conf->AskSaveFileName = [this] { return X->FileName(); };
      conf->AskCompareFileName = [this] { return X->FileName(); };
      conf->AskBackupFolder = [this] { return X->FolderName(); };
      conf->ShowMessage = [this, &conf](TConfMainForm::TMsgKind, const QString& t) {
        X->Message(conf.get(), t);
      };
      start->SetConfMainForm(conf.get());
      SetUpConfig(*conf, false);
      HookOscFiles(*start->OscForm());
      start->show();
    };
    open();
    X->Focus = [&start] { return start.get(); };
    X->KnownFaults.merge(ConfigKnownFaults());
    X->Reopen.push_back([&start] { start->show(); });
    X->Modules.push_back(Watch([&conf] { return conf ? &conf->Sensor() : nullptr; },
                               [&conf] { return conf ? &conf->ROM() : nullptr; },
                               [&conf] { return conf ? &conf->PcsForm() : nullptr; }));
    X->Modules.push_back(Watch(
        [&start] { return start && start->OscForm() ? &start->OscForm()->Sensor() : nullptr; },
        [&start] { return start && start->OscForm() ? &start->OscForm()->ROM() : nullptr; },
        [&start] { return start && start->OscForm() ? &start->OscForm()->PcsForm() : nullptr; }));
    X->IsProgramWindow = [&start](QWidget* w) { return w == start.get(); };
    // The program ends: what the launcher held is what is stored; then it starts again.
    X->ProgramEnded = [&] {
      const TUtilGenSettings held = start->SettingsStore().FUtilStn.Gen;
      TUtilitySettingsModule stored;
      stored.LoadReg();
      if (!(stored.FUtilStn.Gen == held))
        endViolations.push_back(
            {"settings-not-stored", "the settings stored at the end differ from the launcher's"});
      X->Defer([&] {
        conf.reset();
        start.reset();
        open();
      });
    };
    X->WindowChecks = [&](std::vector<TViolation>& v) {
      v.insert(v.end(), endViolations.begin(), endViolations.end());
      endViolations.clear();
      if (conf)
        ConfigChecks(*conf, v);
    };
    Explore();
    conf.reset();
    start.reset();
    EndChecks();
  }
};

int main(int argc, char** argv) {
  qor::TQorApplication app(argc, argv);
  // A closed launcher or dialog must not end the explorer's own event loops.
  QApplication::setQuitOnLastWindowClosed(false);
  // QtTest ends a test function after five minutes unless told otherwise: a run gets its
  // own time and ten minutes for the end checks.
  if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
    const double seconds = EnvDouble("QOR_EXPLORE_SECONDS", 20);
    qputenv("QTEST_FUNCTION_TIMEOUT",
            QByteArray::number(static_cast<qint64>((seconds + 600) * 1000)));
  }
  TWindowExploreTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_explore_test.moc"
