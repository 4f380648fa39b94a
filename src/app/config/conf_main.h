// The configuration window: reads the sensor's configuration, shows it on four pages
// (Information, Measurement, Output data, Interface), checks it, writes it back, opens
// and saves data files and converts an image of the older layout to the newest.
//
// The values live only in the image (FROM): a control change is written into it at
// once, and every flow that replaces the image refreshes the pages from it. What a
// flow refreshes is decided by the modes (conf_logic.h); the rules without widgets
// live there too, so this class creates and binds controls and runs the flows.
#pragma once

#include "ROM.h"
#include "conf_logic.h"
#include "conf_service.h"
#include "edit_num_logic.h"
#include "lang_module.h"
#include "util_settings.h"

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qor {

class TBalloonHint;
class TConfCharactForm;
class TConfCompareForm;
class TConfConvertForm;
class TConfIntOPForm;
class TEditFloat;
class TEditInt;
class TEditNumBase;
class TPasswordPrompt;
class TPcsForm;
class TQtRuntime;
class TSensorModule;

class TConfMainForm final : public QWidget {
  Q_OBJECT
public:
  explicit TConfMainForm(QWidget* parent = nullptr);
  ~TConfMainForm() override;

  const TUtilGenSettings& UtilGenSettings() const { return FUtilGenStn; }
  // Stores the record and takes its language (window and sensor module).
  void SetUtilGenSettings(const TUtilGenSettings& value);

  int Lang() const;
  // Sets every text again and rebuilds the tree, keeping the selected node.
  void SetLang(int code);

  // ---- Flows of the tool bar ----
  void OpenClick();
  void SaveClick();
  void ReadClick();
  void WriteClick();
  void ConvertClick();
  // Compare: the window's image against a data file, or against the sensor read into a
  // buffer of its own (the image and the pages stay as they are).
  void CompareWithFileClick();
  void CompareWithSensorClick();
  // The write's options ("Back up before writing" asks for the folder when it is
  // switched on); stored in the general settings.
  void SetBackupEnabled(bool on);
  void SetVerifyEnabled(bool on);

  // What the window asks the user. Tests and renders replace them; by default the
  // real file dialogs (opened in the folder last used) and message boxes.
  enum class TMsgKind { Error, Information };
  std::function<QString()> AskOpenFileName;
  std::function<QString()> AskSaveFileName;
  std::function<void(TMsgKind, const QString&)> ShowMessage;
  std::function<QString()> AskCompareFileName;
  // The folder for backups; empty when the user cancels.
  std::function<QString()> AskBackupFolder;
  // The write's options changed in the window: the owner keeps them for the settings file.
  std::function<void(const TUtilGenSettings&)> OnWriteOptionsChanged;

  // ---- For the program's tests and renders ----
  T_ROM_Module& ROM() { return FROM; }
  TSensorModule& Sensor() { return *FSensor; }
  TPcsForm& PcsForm() { return *FPcsForm; }
  const TConfUIModes& Modes() const { return FConfUIMode; }
  TConfCharactForm& CharactForm() { return *FChForm; }
  TConfConvertForm& ConvertForm() { return *FConvForm; }
  TConfIntOPForm& IntOPForm() { return *FIntOPForm; }
  TConfCompareForm& CompareForm() { return *FCompareForm; }
  // The backup of the last write, when one was saved.
  const QString& LastBackupPath() const { return FBackupPath; }
  // Whether a write with its options, or a compare with the sensor, is under way.
  bool DeviceJobActive() const { return FJob != TDeviceJob::None; }
  QTabWidget* PageControl() const { return PCG_PageControl; }
  QTreeWidget* TreeView() const { return PCG_TreeView; }
  // The characteristic buttons and the interface-output button.
  void SpeedCharactClick();
  void VolumeCharactClick();
  void IntOPClick();

  // The plausibility check of the seven pairs of limits, marking their edits.
  bool CheckData();

  // ---- What must always hold (for tests and the window explorer) ----
  // The parameter a numeric field of the pages shows; empty for any other widget.
  std::string FieldParam(const QWidget* field) const;
  // Shown = held, for every numeric field of the pages that is not being edited: its
  // value is the image's (in the image's precision) and its text reads back as that
  // value. One line per field that breaks it; empty when all hold.
  std::vector<std::string> FieldMismatches() const;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // ---- Building ----
  void CreateFrame();
  void CreatePageInf();
  void CreatePageMeas();
  void CreatePageData();
  void CreatePageInt();
  void AddToPage(QWidget* page, QWidget* w);
  QGroupBox* Group(QWidget* page, const char* name);
  QLabel* Row(QGroupBox* group, const char* labelName, QWidget* control);
  QComboBox* Combo(const char* name);
  TEditInt* EditInt(const char* name, TIntHintFormat hint = hfIntMinMax);
  TEditFloat* EditFloat(const char* name, int decimals, TFloatHintFormat hint);
  void Bind(QObject* control, std::function<void()> writer);

  // ---- Texts ----
  void UpdateForm();
  void UpdateTexts();
  void RebuildTree();
  QString T(const char* id) const;

  // ---- Modes and pages ----
  void UpdateFormCtrl();
  void UpdateFormDataFromMem();
  void UpdateFormDataToMem(QObject* sender);
  void UpdateExtAddresses() { ConfUpdateExtAddresses(FROM); }
  void Update_PG_Inf();
  // The Information labels in the window's language, from what Update_PG_Inf found.
  void ShowInfTexts();
  void Update_PG_Meas();
  void Update_PG_Data();
  void Update_PG_Int();
  void ShowPage(QWidget* page);
  void NodeSelected(QTreeWidgetItem* item);
  void PageShown(int index);

  // ---- Image and device ----
  void PrepareLink();
  void CheckVer(std::uint8_t dpv, std::uint8_t ver, std::uint8_t subver);
  void ReadAllDone();
  // The modes of the last version check take effect once the operation succeeded.
  void TakeDeviceModes();
  void LockControls(bool locked);
  void OnConvert();
  void OnCharactData();
  // Fills the editor with a characteristic and shows it. An open editor showing another
  // one is refilled once its unapplied changes are settled; `reload` refills it from
  // a new image without asking (the flow asked before replacing the image).
  void OpenCharact(int code, bool reload = false);
  void ReloadCharact();
  // The editor's title and axis names for its characteristic, in the window's language.
  void CharactTexts();
  // Before the image is saved or written: the open editor's unapplied changes are
  // applied or discarded (then the editor shows the image again); false on cancel.
  bool SettleCharact();
  // A value typed into a field of the pages but not yet confirmed (Enter, leaving the
  // field) is what the field shows: it is confirmed before Save or Write takes the image.
  // False when the field refused it (and said why).
  bool ConfirmTypedValue();
  void Message(TMsgKind kind, const QString& text);

  // ---- Compare, default marks, the write with its options ----
  // file: the data file's name, or none for the sensor.
  void ShowCompare(TROMMemView other, const std::optional<QString>& file);
  // (Re)fills the compare list from the last comparison in the current language.
  void FillCompare();
  // Double-click on a line of the compare list: the parameter's field (its group shown
  // with a word why when the mode hides it), the characteristic editor at the point or
  // factor, the interface-output dialog, or a message saying where it is not.
  void GoToField(const std::string& param);
  // A point, count or factor of a characteristic; false for any other parameter.
  bool GoToCharact(const std::string& param);
  // Shows or hides a field's row: the field and its label.
  void ShowRow(QWidget* control, bool visible);
  // The page field of a parameter and the offset of its list (-1 for no list).
  struct TParamField {
    QWidget* Control = nullptr;
    int ComboOffset = -1;
  };
  TParamField ParamField(std::string_view param) const;
  // The text a list or option group of the pages shows for a value; none for a field
  // that shows numbers or a value without an entry.
  std::optional<QString> ChoiceText(const TParamField& field, int value) const;
  void MarkDefaults();
  void UpdateOptionTexts();
  void DeviceError();
  void DeviceIdle();
  void RunWriteStep(TConfWriteStep step);
  void FinishWrite(std::optional<TConfWriteStep> failed, const QString& detail = {});
  // Shows a parameter in its edit exactly as the image holds it; writes nothing.
  void LoadEdit(TEditNumBase* edit, const char* param);
  void LoadCombo(QComboBox* combo, const char* param, int offset);
  // Sets a check box or radio button from the image, without writing.
  void SetChecked(QAbstractButton* button, bool checked);

  TUtilGenSettings FUtilGenStn{};
  TLangModule FLang;
  TConfUIModes FConfUIMode;
  // The modes the version check of the running device operation implies.
  std::optional<TConfUIModes> FDeviceModes;
  // The sensor those modes came from, as it answered then: the device half of the
  // Information page shows it, whatever a later compare with another sensor reads.
  T_RAM_Control FDeviceControl{};
  T_RAM_Ext FDeviceExt{};
  // The Information page's six lines (file name, version, checksum, serial number,
  // firmware, configuration) in each language.
  static constexpr std::uint32_t InfLangCount = 2;
  static constexpr std::size_t InfLabelCount = 6;
  std::array<std::array<QString, InfLabelCount>, InfLangCount> FInfTexts;
  bool Calc_En = false;
  T_ROM_Module FROM;
  QString FLastDir;

  std::unique_ptr<TQtRuntime> FRuntime;
  TPcsForm* FPcsForm = nullptr;
  std::unique_ptr<TPasswordPrompt> FPasswordPrompt;
  std::unique_ptr<TSensorModule> FSensor;
  TConfCharactForm* FChForm = nullptr;
  TConfConvertForm* FConvForm = nullptr;
  TConfIntOPForm* FIntOPForm = nullptr;
  TConfCompareForm* FCompareForm = nullptr;
  struct TCompareShown {
    std::vector<TConfDiffRow> Rows;
    std::optional<QString> File;
  };
  std::optional<TCompareShown> FCompareShown;

  // What the sensor module's running operation belongs to, beyond a plain read or write.
  enum class TDeviceJob : std::uint8_t { None, Compare, SafeWrite };
  TDeviceJob FJob = TDeviceJob::None;
  bool FJobFailed = false;
  bool FJobRefused = false; // the failure was the sensor's refusal, not the line's
  // The window was closed while the job ran: it starts no further step and shows nothing.
  bool FJobClosed = false;
  TConfWriteStep FWriteStep = TConfWriteStep::Done;
  TConfWriteOptions FWriteOptions;
  std::array<std::uint8_t, ROM_MEM_SIZE> FWriteImage{};
  QString FBackupPath;
  // The labels and buttons that carry a default mark now.
  QList<QWidget*> FMarked;
  TBalloonHint* JvBalloonHint1 = nullptr;

  // What each bound control writes when it changes.
  std::map<QObject*, std::function<void()>> FWriters;
  QList<TEditInt*> FEditInts;
  QList<TEditFloat*> FEditFloats;
  std::map<QLabel*, const char*> FLabelIds;
  std::map<QAbstractButton*, const char*> FButtonIds;
  std::map<QGroupBox*, const char*> FGroupIds;
  std::map<QToolButton*, QKeySequence> FButtonKeys;

  // ---- Frame ----
  QToolBar* ToolBarMain = nullptr;
  QToolButton* TLB_Btn_Open = nullptr;
  QToolButton* TLB_Btn_Save = nullptr;
  QToolButton* TLB_Btn_Read = nullptr;
  QToolButton* TLB_Btn_Write = nullptr;
  QToolButton* TLB_Btn_Convert = nullptr;
  QToolButton* TLB_Btn_Compare = nullptr;
  QAction* TLB_Act_CompareFile = nullptr;
  QAction* TLB_Act_CompareSensor = nullptr;
  QCheckBox* TLB_Chb_Backup = nullptr;
  QCheckBox* TLB_Chb_Verify = nullptr;
  QTreeWidget* PCG_TreeView = nullptr;
  QScrollArea* PCG_ScrollBox = nullptr;
  QTabWidget* PCG_PageControl = nullptr;
  QWidget* PG_Inf = nullptr;
  QWidget* PG_Meas = nullptr;
  QWidget* PG_Data = nullptr;
  QWidget* PG_Int = nullptr;
  bool FTreeBuilding = false;

  // ---- Information ----
  QLabel* PG_Inf_Label1 = nullptr;
  QLabel* PG_Inf_Label2 = nullptr;
  QLabel* PG_Inf_Label3 = nullptr;
  QLabel* PG_Inf_Label4 = nullptr;
  QLabel* PG_Inf_Label5 = nullptr;
  QLabel* PG_Inf_Label6 = nullptr;

  // ---- Measurement ----
  QComboBox* PG_Meas_ComboBox1 = nullptr;
  QComboBox* PG_Meas_ComboBox2 = nullptr;
  QLabel* PG_Meas_Label2 = nullptr;
  QPushButton* PG_Meas_Button1 = nullptr;
  TEditInt* PG_Meas_EditInt1 = nullptr;
  TEditInt* PG_Meas_EditInt2 = nullptr;
  QLabel* PG_Meas_Label4 = nullptr;
  QComboBox* PG_Meas_ComboBox3 = nullptr;
  QComboBox* PG_Meas_ComboBox4 = nullptr;
  QLabel* PG_Meas_Label7 = nullptr;
  QPushButton* PG_Meas_Button2 = nullptr;

  // ---- Output data ----
  QComboBox* PG_Data_ComboBox1 = nullptr;
  QRadioButton* PG_Data_RadioButton1 = nullptr;
  QRadioButton* PG_Data_RadioButton2 = nullptr;
  QRadioButton* PG_Data_RadioButton3 = nullptr;
  QRadioButton* PG_Data_RadioButton4 = nullptr;
  TEditFloat* PG_Data_EditFloat1 = nullptr;
  TEditFloat* PG_Data_EditFloat2 = nullptr;
  TEditFloat* PG_Data_EditFloat3 = nullptr;
  TEditFloat* PG_Data_EditFloat4 = nullptr;
  TEditFloat* PG_Data_EditFloat5 = nullptr;
  TEditFloat* PG_Data_EditFloat6 = nullptr;
  QLabel* PG_Data_Label6 = nullptr;

  // ---- Interface ----
  QComboBox* PG_Int_ComboBox1 = nullptr;
  QGroupBox* PG_Int_GroupBox1 = nullptr;
  QGroupBox* PG_Int_GroupBox2 = nullptr;
  QGroupBox* PG_Int_GroupBox3 = nullptr;
  QGroupBox* PG_Int_GroupBox4 = nullptr;
  QGroupBox* PG_Int_GroupBox5 = nullptr;
  QGroupBox* PG_Int_GroupBox6 = nullptr;
  QComboBox* PG_Int_ComboBox2 = nullptr;
  TEditInt* PG_Int_EditInt1 = nullptr;
  QComboBox* PG_Int_ComboBox3 = nullptr;
  QLineEdit* PG_Int_Edit1 = nullptr;
  TEditInt* PG_Int_EditInt2 = nullptr;
  QCheckBox* PG_Int_CheckBox1 = nullptr;
  QPushButton* PG_Int_Button1 = nullptr;
  QLineEdit* PG_Int_Edit2 = nullptr;
  QComboBox* PG_Int_ComboBox5 = nullptr;
  TEditInt* PG_Int_EditInt4 = nullptr;
  TEditInt* PG_Int_EditInt5 = nullptr;
  TEditInt* PG_Int_EditInt6 = nullptr;
  TEditInt* PG_Int_EditInt7 = nullptr;
  TEditInt* PG_Int_EditInt8 = nullptr;
  TEditInt* PG_Int_EditInt9 = nullptr;
  TEditInt* PG_Int_EditInt10 = nullptr;
  TEditInt* PG_Int_EditInt11 = nullptr;
  TEditInt* PG_Int_EditInt12 = nullptr;
  QCheckBox* PG_Int_CheckBox4 = nullptr;
  TEditInt* PG_Int_EditInt13 = nullptr;
  QLineEdit* PG_Int_Edit3 = nullptr;
  TEditInt* PG_Int_EditInt14 = nullptr;
  TEditInt* PG_Int_EditInt15 = nullptr;
  TEditFloat* PG_Int_EditFloat1 = nullptr;
  TEditFloat* PG_Int_EditFloat2 = nullptr;
};

} // namespace qor
