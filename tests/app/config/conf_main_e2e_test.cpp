// The configuration window against the real qor-sensor-sim on its pseudo-terminal, in
// process and on real time: Read fills the pages and the Information page from the
// device, an edit is written and lands in the device's memory with a valid checksum,
// a converted 2.04 file is saved exactly as qorctl converts it, a compare with the
// sensor leaves the window's image alone, and a write with a backup and a read-back
// (also one the sensor refuses to store) keeps and names the backup.
#include "Edit_Int.h"
#include "conf_compare_form.h"
#include "conf_convert_form.h"
#include "conf_main.h"
#include "qor_application.h"
#include "rom_param_text.h"
#include "sensor_unit.h"
#include "sensor_unit_forms.h"
#include "sim_process.h"
#include "test_config_dir.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <iterator>

using namespace qor;

namespace {

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class TConfMainE2ETest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<TTestConfigDir> FConfig;
  std::unique_ptr<sim::TSim> FSim;
  std::unique_ptr<TConfMainForm> W;
  std::filesystem::path FMemory;
  QStringList FMessages;

  QString Label(const char* name) const {
    return W->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
  bool Idle() const { return W->Sensor().SM_Status() == st_SM_Idle; }
  // Runs an operation to its end and closes the progress dialog as the user does.
  void Operate(void (TConfMainForm::*flow)()) {
    (W.get()->*flow)();
    QTRY_VERIFY_WITH_TIMEOUT(!Idle(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 30000);
    QTRY_VERIFY(W->PcsForm().Button()->isEnabled());
    W->PcsForm().Button()->click();
    QTRY_VERIFY(!W->PcsForm().isVisible());
  }

  // A simulator started with extra options, and a fresh window on it.
  void Restart(std::vector<std::string> extra) {
    W.reset();
    FSim->Stop();
    const std::filesystem::path dir = FConfig->Path().toStdString();
    std::vector<std::string> args{"--com",          "99",       "--memory",
                                  FMemory.string(), "--serial", "QOR-E2E-0042"};
    args.insert(args.end(), extra.begin(), extra.end());
    FSim = std::make_unique<sim::TSim>(args, dir);
    QVERIFY2(FSim->Ready(), FSim->ReadyLine().c_str());
    MakeWindow();
  }
  void MakeWindow() {
    W = std::make_unique<TConfMainForm>();
    W->ShowMessage = [this](TConfMainForm::TMsgKind, const QString& t) { FMessages << t; };
    TUtilGenSettings gen = W->UtilGenSettings();
    gen.COMPort = "COM99";
    gen.COMBaudrate = 19200;
    gen.MBAddress = 1;
    W->SetUtilGenSettings(gen);
    W->show();
  }
  // A new data file from qorctl with one edit, opened in the window.
  void OpenNewFile(const char* param, double value) {
    const std::filesystem::path dir = FConfig->Path().toStdString();
    const auto made = sim::RunProgram({QORCTL, "new", "-o", (dir / "file.data").string()});
    QVERIFY2(made.Status == 0, made.Err.c_str());
    T_ROM_Module m;
    QVERIFY(m.RM_Load_ROM_From_File((dir / "file.data").string()));
    QVERIFY(ConfWriteParam(m, param, value));
    QVERIFY(m.RM_Save_ROM_To_File((dir / "file.data").string()));
    W->AskOpenFileName = [dir] { return QString::fromStdString((dir / "file.data").string()); };
    W->OpenClick();
  }
  // A simulator that logs each request, and a file with one edit opened in a fresh
  // window that backs up before it writes.
  void WriteWithBackupOnALoggingSensor(double minDistance) {
    Restart({"--verbose"});
    const std::filesystem::path dir = FConfig->Path().toStdString();
    OpenNewFile("Calc_Dist_Min", minDistance);
    W->AskBackupFolder = [dir] { return QString::fromStdString((dir / "backups").string()); };
    W->SetBackupEnabled(true);
  }
  // Waits until the simulator (started with --verbose) has logged the request `hex`
  // `times` times; the log so far is shown when it does not come.
  void AwaitRequest(const char* hex, int times, int timeoutMs) {
    std::string log;
    const auto seen = [&] {
      while (const auto line = FSim->ReadLine(std::chrono::milliseconds(20)))
        log += *line + "\n";
      int n = 0;
      for (auto at = log.find(hex); at != std::string::npos; at = log.find(hex, at + 1))
        ++n;
      return n >= times;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(seen(), log.c_str(), timeoutMs);
  }
  // A write with its options, run to its end; the progress dialog closed as the user does.
  void SafeWrite() {
    W->WriteClick();
    QVERIFY(W->DeviceJobActive());
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 90000);
    QVERIFY(Idle());
    if (W->PcsForm().isVisible()) {
      QTRY_VERIFY(W->PcsForm().Button()->isEnabled());
      W->PcsForm().Button()->click();
    }
  }

private slots:
  void init() {
    FMessages.clear();
    FConfig = std::make_unique<TTestConfigDir>();
    const std::filesystem::path dir = FConfig->Path().toStdString();
    FMemory = dir / "sensor.data";
    FSim = std::make_unique<sim::TSim>(std::vector<std::string>{"--com", "99", "--memory",
                                                                FMemory.string(), "--serial",
                                                                "QOR-E2E-0042"},
                                       dir);
    QVERIFY2(FSim->Ready(), FSim->ReadyLine().c_str());
    W = std::make_unique<TConfMainForm>();
    W->ShowMessage = [this](TConfMainForm::TMsgKind, const QString& t) { FMessages << t; };
    TUtilGenSettings gen = W->UtilGenSettings();
    gen.COMPort = "COM99";
    gen.COMBaudrate = 19200;
    gen.MBAddress = 1;
    W->SetUtilGenSettings(gen);
    W->show();
  }
  void cleanup() {
    W.reset();
    if (FSim)
      FSim->Stop();
    FSim.reset();
  }

  void readEditWrite() {
    Operate(&TConfMainForm::ReadClick);
    QCOMPARE(Label("PG_Inf_Label6"), QStringLiteral("Serial number: QOR-E2E-0042"));
    QVERIFY2(Label("PG_Inf_Label4").startsWith("Firmware: version 03.01, counter "),
             qPrintable(Label("PG_Inf_Label4")));
    QVERIFY(Label("PG_Inf_Label4").endsWith("time 15.01.2024 10:00:00"));
    QCOMPARE(Label("PG_Inf_Label1"), QStringLiteral("File name: -"));
    QVERIFY(W->findChild<QWidget*>("PG_Meas")->isEnabled());

    // What the page shows is what the device holds.
    const T_ROM_Module& rom = W->ROM();
    const auto min = ConfReadParam(rom, "Calc_Dist_Min");
    QVERIFY(min);
    auto* edit = W->findChild<TEditInt*>("PG_Meas_EditInt1");
    QCOMPARE(edit->Value(), ConfRoundToInt(static_cast<float>(min->Value)));

    const std::int32_t wanted = edit->Value() == 321 ? 322 : 321;
    edit->SetValue(wanted);
    Operate(&TConfMainForm::WriteClick);
    QVERIFY(FMessages.isEmpty());

    // The device's memory holds the edit under a checksum that matches it.
    T_ROM_Module stored;
    QVERIFY(stored.RM_Load_ROM_From_File(FMemory.string()));
    QCOMPARE(ConfReadParam(stored, "Calc_Dist_Min")->Value, static_cast<double>(wanted));
    const auto bytes = FileBytes(FMemory);
    QCOMPARE(bytes.size(), ROM_MEM_SIZE);
    std::array<std::uint8_t, ROM_MEM_SIZE> img{};
    std::copy(bytes.begin(), bytes.end(), img.begin());
    QCOMPARE(RM_Stored_CRC(img), RM_Image_CRC(img));
  }

  // A write, then a compare with another sensor on the line, then a save: the device half
  // of the Information page names the sensor written, not the one compared with.
  void theInformationPageNamesTheSensorWrittenNotOneComparedWith() {
    const std::filesystem::path dir = FConfig->Path().toStdString();
    OpenNewFile("Calc_Dist_Min", 124);
    Operate(&TConfMainForm::WriteClick);
    QVERIFY(FMessages.isEmpty());
    FSim->Stop();
    FSim = std::make_unique<sim::TSim>(std::vector<std::string>{"--com", "99", "--memory",
                                                                (dir / "other.data").string(),
                                                                "--serial", "QOR-E2E-0077"},
                                       dir);
    QVERIFY2(FSim->Ready(), FSim->ReadyLine().c_str());
    W->CompareWithSensorClick();
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 30000);
    QTRY_VERIFY(W->PcsForm().Button()->isEnabled());
    W->PcsForm().Button()->click();
    QVERIFY(W->CompareForm().isVisible());
    W->CompareForm().close();
    W->AskSaveFileName = [&] { return QString::fromStdString((dir / "saved.data").string()); };
    W->SaveClick();
    QCOMPARE(FMessages, QStringList{"Data saved successfully"});
    QCOMPARE(Label("PG_Inf_Label1"), QStringLiteral("File name: saved.data"));
    QCOMPARE(Label("PG_Inf_Label6"), QStringLiteral("Serial number: QOR-E2E-0042"));
  }

  // The sensor dies while its pages are read: the device half keeps what it showed
  // before (nothing read), the opened file stays on the page and usable, and no later
  // refresh fills the device half from the half-done read.
  void aReadThatFailsHalfwayShowsNothingRead() {
    // A simulator that logs each request, so the test knows when the pages are read.
    W.reset();
    FSim->Stop();
    const std::filesystem::path dir = FConfig->Path().toStdString();
    FSim = std::make_unique<sim::TSim>(
        std::vector<std::string>{"--com", "99", "--memory", FMemory.string(), "--verbose"}, dir);
    QVERIFY2(FSim->Ready(), FSim->ReadyLine().c_str());
    W = std::make_unique<TConfMainForm>();
    W->ShowMessage = [this](TConfMainForm::TMsgKind, const QString& t) { FMessages << t; };
    TUtilGenSettings gen = W->UtilGenSettings();
    gen.COMPort = "COM99";
    gen.COMBaudrate = 19200;
    gen.MBAddress = 1;
    W->SetUtilGenSettings(gen);
    W->show();

    const auto made = sim::RunProgram({QORCTL, "new", "-o", (dir / "file.data").string()});
    QVERIFY2(made.Status == 0, made.Err.c_str());
    W->AskOpenFileName = [&] { return QString::fromStdString((dir / "file.data").string()); };
    W->OpenClick();
    QCOMPARE(Label("PG_Inf_Label1"), QStringLiteral("File name: file.data"));
    QCOMPARE(Label("PG_Inf_Label4"), QStringLiteral("Firmware: -"));

    W->ReadClick();
    QTRY_VERIFY_WITH_TIMEOUT(!Idle(), 2000);
    // The second page is asked for: the version check is done, the memory half read.
    AwaitRequest("<- 01 03 1F 60 00 20", 1, 20000);
    if (QTest::currentTestFailed())
      return;
    QStringList reported;
    TQorApplication::SetErrorReporter([&](const QString& t) { reported << t; });
    const auto noReporter = qScopeGuard([] { TQorApplication::SetErrorReporter({}); });
    FSim->Stop(SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(Idle(), 30000);
    QTRY_VERIFY(W->PcsForm().Button()->isEnabled());
    W->PcsForm().Button()->click();

    auto unchanged = [&](const QString& fileName) {
      QCOMPARE(Label("PG_Inf_Label1"), fileName);
      QCOMPARE(Label("PG_Inf_Label6"), QStringLiteral("Serial number: -"));
      QCOMPARE(Label("PG_Inf_Label4"), QStringLiteral("Firmware: -"));
      QCOMPARE(Label("PG_Inf_Label5"), QStringLiteral("Configuration: -"));
      QVERIFY(W->findChild<QWidget*>("PG_Meas")->isEnabled());
    };
    unchanged(QStringLiteral("File name: file.data"));
    // A save refreshes the Information page: the file half, never the device half.
    W->AskSaveFileName = [&] { return QString::fromStdString((dir / "saved.data").string()); };
    W->SaveClick();
    QCOMPARE(FMessages, QStringList{"Data saved successfully"});
    unchanged(QStringLiteral("File name: saved.data"));
  }

  // Compare with the sensor: the list of what differs, and the window's image, pages and
  // Information page as they were; a compare whose read fails changes nothing either.
  void compareWithTheSensorLeavesTheImage() {
    OpenNewFile("Calc_Dist_Max", 4321);
    const auto view = W->ROM().RM_ROMMem();
    const std::vector<std::uint8_t> before(view.begin(), view.end());
    W->CompareWithSensorClick();
    QVERIFY(W->DeviceJobActive());
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 30000);
    QTRY_VERIFY(W->PcsForm().Button()->isEnabled());
    W->PcsForm().Button()->click();
    QVERIFY(W->CompareForm().isVisible());
    QTreeWidget* list = W->CompareForm().List();
    QList<QTreeWidgetItem*> rows = list->findItems("Calc_Dist_Max", Qt::MatchExactly, 0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]->text(2), QStringLiteral("4321"));
    QCOMPARE(list->headerItem()->text(3), QStringLiteral("Sensor"));
    const auto after = W->ROM().RM_ROMMem();
    QVERIFY(std::equal(after.begin(), after.end(), before.begin()));
    QCOMPARE(Label("PG_Inf_Label6"), QStringLiteral("Serial number: -"));
    QCOMPARE(Label("PG_Inf_Label1"), QStringLiteral("File name: file.data"));
    QCOMPARE(W->findChild<TEditInt*>("PG_Meas_EditInt2")->Value(), 4321);

    // The sensor gone: the read fails, the image stays.
    W->CompareForm().close();
    FSim->Stop();
    W->Sensor().SetSM_Reconnect_Wait(0);
    W->CompareWithSensorClick();
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 30000);
    QTRY_VERIFY(W->PcsForm().Button()->isEnabled());
    W->PcsForm().Button()->click();
    QVERIFY(!W->CompareForm().isVisible());
    const auto failed = W->ROM().RM_ROMMem();
    QVERIFY(std::equal(failed.begin(), failed.end(), before.begin()));
    QVERIFY(W->findChild<QWidget*>("PG_Meas")->isEnabled());
    QVERIFY(FMessages.isEmpty());
  }

  // Back up, write, read back: the backup holds the sensor's memory before the write,
  // its path and the verify are told, and the sensor holds the window's image. The
  // image gives the sensor a new address: the read-back goes to it.
  void writeWithBackupAndVerify() {
    const std::filesystem::path dir = FConfig->Path().toStdString();
    const auto old = FileBytes(FMemory);
    OpenNewFile("Calc_Dist_Min", 123);
    W->findChild<TEditInt*>("PG_Int_EditInt1")->SetValue(5);
    W->AskBackupFolder = [dir] { return QString::fromStdString((dir / "backups").string()); };
    W->SetBackupEnabled(true);
    W->SetVerifyEnabled(true);
    // Backups of the same sensor from the same seconds (two writes in a row): each one
    // is kept, the new one is named apart.
    std::filesystem::create_directories(dir / "backups");
    std::vector<std::filesystem::path> earlier;
    for (std::int64_t t = std::time(nullptr), end = t + 120; t <= end; ++t) {
      earlier.push_back(dir / "backups" / BackupFileName("QOR-E2E-0042", t));
      std::ofstream(earlier.back()) << "earlier";
    }
    SafeWrite();
    QVERIFY(!W->LastBackupPath().isEmpty());
    const std::filesystem::path backup = W->LastBackupPath().toStdString();
    QCOMPARE(backup.parent_path(), dir / "backups");
    QVERIFY2(backup.filename().string().starts_with("QOR-E2E-0042-"), backup.c_str());
    QVERIFY2(backup.stem().string().ends_with("-2"), backup.c_str());
    QCOMPARE(FileBytes(backup), old);
    for (const std::filesystem::path& p : earlier)
      QVERIFY2(FileBytes(p) == std::vector<std::uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r'}),
               p.c_str());
    QCOMPARE(FMessages, QStringList{"Backup saved: " + W->LastBackupPath() +
                                    "\nVerified: the sensor holds what was written."});
    T_ROM_Module stored;
    QVERIFY(stored.RM_Load_ROM_From_File(FMemory.string()));
    QCOMPARE(ConfReadParam(stored, "Calc_Dist_Min")->Value, 123.0);
    QCOMPARE(ConfReadParam(stored, "Int_MB_Address")->Value, 5.0);
  }

  // The window closed while the sensor is busy for it: the compare list goes with it and a
  // compare under way shows none; a write with a backup goes no further than the step
  // under way, also when the window is shown again before that step ends; a write with a
  // verify ends unverified, and says so.
  void closingTheWindowMidwayStartsNothingMore() {
    const std::filesystem::path dir = FConfig->Path().toStdString();
    const auto old = FileBytes(FMemory);
    OpenNewFile("Calc_Dist_Min", 126);
    W->AskCompareFileName = [dir] { return QString::fromStdString((dir / "file.data").string()); };
    W->CompareWithFileClick();
    QVERIFY(W->CompareForm().isVisible());
    W->CompareWithSensorClick();
    QVERIFY(W->DeviceJobActive());
    W->close();
    QVERIFY(!W->CompareForm().isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 30000);
    QVERIFY(!W->CompareForm().isVisible());

    W->show();
    OpenNewFile("Calc_Dist_Min", 126);
    W->AskBackupFolder = [dir] { return QString::fromStdString((dir / "backups").string()); };
    W->SetBackupEnabled(true);
    W->WriteClick();
    QVERIFY(W->DeviceJobActive());
    W->close();
    W->show();
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 30000);
    QTRY_VERIFY(Idle());
    QCOMPARE(FileBytes(FMemory), old);
    QVERIFY(W->LastBackupPath().isEmpty());
    QCOMPARE(FMessages,
             QStringList{"The window was closed before the write: nothing was written."});

    FMessages.clear();
    W->SetBackupEnabled(false);
    W->SetVerifyEnabled(true);
    W->WriteClick();
    QVERIFY(W->DeviceJobActive());
    W->close();
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 30000);
    QCOMPARE(FMessages,
             QStringList{"The window was closed during the write: it was not verified."});
    T_ROM_Module stored;
    QVERIFY(stored.RM_Load_ROM_From_File(FMemory.string()));
    QCOMPARE(ConfReadParam(stored, "Calc_Dist_Min")->Value, 126.0);
  }

  // The line dies during the read-back: the write is told as done and not verified, and
  // the backup taken before it is named.
  void aReadBackThatDiesVerifiesNothingAndNamesTheBackup() {
    WriteWithBackupOnALoggingSensor(127);
    W->SetVerifyEnabled(true);
    QStringList reported;
    TQorApplication::SetErrorReporter([&](const QString& t) { reported << t; });
    const auto noReporter = qScopeGuard([] { TQorApplication::SetErrorReporter({}); });
    W->WriteClick();
    // The memory's second page asked for the second time: the read-back is under way.
    AwaitRequest("<- 01 03 1F 60 00 20", 2, 90000);
    if (QTest::currentTestFailed())
      return;
    FSim->Stop(SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 60000);
    QVERIFY(!W->LastBackupPath().isEmpty());
    QCOMPARE(FMessages, QStringList{"Backup saved: " + W->LastBackupPath() +
                                    "\nThe configuration was written, but it could not be "
                                    "read back to verify it."});
  }

  // The line dies once the store command went out: the sensor may hold the new
  // configuration, and the window says so (never "did not store") and names the backup.
  void aLineThatDiesAtTheStoreSaysItMayHaveStored() {
    WriteWithBackupOnALoggingSensor(128);
    QStringList reported;
    TQorApplication::SetErrorReporter([&](const QString& t) { reported << t; });
    const auto noReporter = qScopeGuard([] { TQorApplication::SetErrorReporter({}); });
    W->WriteClick();
    AwaitRequest("<- 01 06 00 07 01 00", 1, 30000); // the store command
    if (QTest::currentTestFailed())
      return;
    FSim->Stop(SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 60000);
    QVERIFY(!W->LastBackupPath().isEmpty());
    QCOMPARE(FMessages.size(), 1);
    const QString backup = "Backup saved: " + W->LastBackupPath() + "\n";
    const QStringList either{
        backup + "The store command went out but its answer was lost: the sensor may hold the "
                 "new configuration. Read the sensor to check.",
        backup + "The sensor acknowledged the store, but the write did not end cleanly. Read the "
                 "sensor to check."};
    QVERIFY2(either.contains(FMessages[0]), qPrintable(FMessages[0]));
  }

  // The sensor refuses to store: nothing changes in it, the backup stays and is named.
  void aRefusedStoreKeepsTheBackup() {
    Restart({"--fail-command", "1:5"});
    const std::filesystem::path dir = FConfig->Path().toStdString();
    const auto old = FileBytes(FMemory);
    OpenNewFile("Calc_Dist_Min", 124);
    W->AskBackupFolder = [dir] { return QString::fromStdString((dir / "backups").string()); };
    W->SetBackupEnabled(true);
    W->SetVerifyEnabled(true);
    SafeWrite();
    QVERIFY(!W->LastBackupPath().isEmpty());
    QCOMPARE(FileBytes(W->LastBackupPath().toStdString()), old);
    QCOMPARE(FMessages, QStringList{"The sensor did not store the configuration. The backup is "
                                    "kept: " +
                                    W->LastBackupPath()});
    QCOMPARE(FileBytes(FMemory), old);
  }

  // A backup that cannot be saved (its folder would be below a file): nothing is
  // written, the reason is told, and the progress dialog does not stay with the
  // backup read's "complete" as if the write had been done.
  void aBackupThatCannotBeSavedWritesNothing() {
    const std::filesystem::path dir = FConfig->Path().toStdString();
    const auto old = FileBytes(FMemory);
    std::ofstream(dir / "plain") << "x";
    OpenNewFile("Calc_Dist_Min", 125);
    W->AskBackupFolder = [dir] { return QString::fromStdString((dir / "plain" / "b").string()); };
    W->SetBackupEnabled(true);
    W->WriteClick();
    QTRY_VERIFY_WITH_TIMEOUT(!W->DeviceJobActive(), 60000);
    QCOMPARE(FMessages.size(), 1);
    QVERIFY2(FMessages[0].startsWith("The backup could not be saved ("), qPrintable(FMessages[0]));
    QVERIFY(FMessages[0].endsWith("); nothing was written."));
    QVERIFY(W->LastBackupPath().isEmpty());
    QVERIFY(!W->PcsForm().isVisible());
    QTRY_VERIFY(Idle());
    QCOMPARE(FileBytes(FMemory), old);
  }

  void convertedFileEqualsQorctl() {
    const std::filesystem::path dir = FConfig->Path().toStdString();
    // A 2.04 file from qorctl itself.
    const auto made =
        sim::RunProgram({QORCTL, "new", "--layout", "2.04", "-o", (dir / "old.data").string()});
    QVERIFY2(made.Status == 0, made.Err.c_str());
    const auto conv = sim::RunProgram(
        {QORCTL, "convert", (dir / "old.data").string(), "-o", (dir / "cli.data").string()});
    QVERIFY2(conv.Status == 0, conv.Err.c_str());

    W->AskOpenFileName = [&] { return QString::fromStdString((dir / "old.data").string()); };
    W->OpenClick();
    QTimer::singleShot(0, this, [this] { W->ConvertForm().ConvertButton()->click(); });
    W->ConvertClick();
    W->AskSaveFileName = [&] { return QString::fromStdString((dir / "window.data").string()); };
    W->SaveClick();
    QCOMPARE(FMessages, QStringList{"Data saved successfully"});
    // Showing the converted image writes nothing into it (the extended addresses of
    // the compatible protocol included, which follow the address only when it is
    // edited): the window's file is qorctl's, byte for byte.
    QCOMPARE(FileBytes(dir / "window.data"), FileBytes(dir / "cli.data"));
  }
};

// The program's application object: an exception that leaves an event handler (a port
// that fails under a killed sensor) goes to its error report, as in the program.
int main(int argc, char** argv) {
  TQorApplication app(argc, argv);
  TConfMainE2ETest test;
  return QTest::qExec(&test, argc, argv);
}
#include "conf_main_e2e_test.moc"
