/*
 * Builds the interface-output dialog and moves values both ways between its controls and the image
 * it was handed by reference. A show made by the program refreshes the texts and reloads the
 * controls from the image. Each click or value change goes through UpdateFormDataToMem, which uses
 * its sender to pick the single parameter to write. ConfShowParam is shared with the main window:
 * it takes a numeric field's limits and value from a parameter's record. Switching the additional
 * addresses on also recomputes the extension addresses and reloads the dialog.
 */
#include "conf_int_op.h"

#include "Edit_Float.h"
#include "Edit_Int.h"
#include "balloon_hint.h"
#include "conf_int_op_lang.h"
#include "conf_logic.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <cstdio>
#include <limits>

namespace qor {

// Only a reference to the image is kept, so the module passed in must outlive the dialog.
TConfIntOPForm::TConfIntOPForm(T_ROM_Module& rom, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FROM(rom) {
  setObjectName(QStringLiteral("ConfIntOPForm"));
  FillLangModule(FLang, ConfIntOPLang());
  QFont f = font();
  f.setFamily(QStringLiteral("Tahoma"));
  f.setPixelSize(13);
  setFont(f);
  JvBalloonHint1 = new TBalloonHint(this);

  auto* grid = new QGridLayout(this);
  grid->setColumnStretch(0, 1);
  // A long label (the Russian temperature offset) keeps a gap to its field.
  grid->setHorizontalSpacing(16);
  // Each check box and integer field made by these helpers reports itself to UpdateFormDataToMem.
  // That pointer is how the writer chooses the parameter.
  auto check = [this](const char* name) {
    auto* c = new QCheckBox(this);
    c->setObjectName(QString::fromLatin1(name));
    connect(c, &QCheckBox::clicked, this, [this, c] { UpdateFormDataToMem(c); });
    return c;
  };
  auto edit = [this](const char* name) {
    auto* e = new TEditInt(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(120);
    e->SetBalloonHint(JvBalloonHint1);
    e->SetBalloonHintFormat(hfIntMinMax);
    // SetOnChangeValue fires on a confirmed change. Values loaded through ConfShowParam's
    // SetHeldValue reach the field without an event.
    e->SetOnChangeValue([this, e] { UpdateFormDataToMem(e); });
    return e;
  };
  auto label = [this](const char* name, QWidget* buddy) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
  };
  Int_OP_CheckBox1 = check("Int_OP_CheckBox1");
  grid->addWidget(Int_OP_CheckBox1, 0, 0, 1, 2);
  Int_OP_EditInt3 = edit("Int_OP_EditInt3");
  Int_OP_Label3 = label("Int_OP_Label3", Int_OP_EditInt3);
  grid->addWidget(Int_OP_Label3, 1, 0);
  grid->addWidget(Int_OP_EditInt3, 1, 1);
  Int_OP_EditInt1 = edit("Int_OP_EditInt1");
  Int_OP_Label1 = label("Int_OP_Label1", Int_OP_EditInt1);
  grid->addWidget(Int_OP_Label1, 2, 0);
  grid->addWidget(Int_OP_EditInt1, 2, 1);
  Int_OP_EditInt2 = edit("Int_OP_EditInt2");
  Int_OP_Label2 = label("Int_OP_Label2", Int_OP_EditInt2);
  grid->addWidget(Int_OP_Label2, 3, 0);
  grid->addWidget(Int_OP_EditInt2, 3, 1);
  Int_OP_CheckBox2 = check("Int_OP_CheckBox2");
  grid->addWidget(Int_OP_CheckBox2, 4, 0, 1, 2);
  Int_OP_Label4 = new QLabel(this);
  Int_OP_Label4->setObjectName(QStringLiteral("Int_OP_Label4"));
  Int_OP_Label4->setContentsMargins(20, 0, 0, 0);
  grid->addWidget(Int_OP_Label4, 5, 0, 1, 2);
  // Row 6 takes the spare height, which keeps the Close button on the bottom row.
  grid->setRowStretch(6, 1);
  Int_OP_Button1 = new QPushButton(this);
  Int_OP_Button1->setObjectName(QStringLiteral("Int_OP_Button1"));
  Int_OP_Button1->setFixedSize(100, 24);
  grid->addWidget(Int_OP_Button1, 7, 1, Qt::AlignRight);
  // Closing applies nothing. Every change was already written to the image when it was made.
  connect(Int_OP_Button1, &QPushButton::clicked, this, [this] { close(); });
  UpdateUI();
}

void TConfIntOPForm::SetLang(int code) {
  FLang.SetLangByCode(static_cast<std::uint32_t>(code));
  // The integer fields keep their own language for their hints, so they are switched along with
  // the dialog.
  for (TEditInt* e : {Int_OP_EditInt1, Int_OP_EditInt2, Int_OP_EditInt3})
    e->SetLang(static_cast<std::uint32_t>(code));
  UpdateUI();
}

void TConfIntOPForm::UpdateUI() {
  setWindowTitle(T("STR_PCG_PG_INT_OP_ADVSETTINGS_FM"));
  Int_OP_CheckBox1->setText(T("STR_PCG_PG_INT_OP_ADV_OUTAUTOEN_CHB"));
  Int_OP_Label3->setText(T("STR_PCG_PG_INT_OP_ADV_OUTAUTOPERIOD_LB"));
  Int_OP_Label1->setText(T("STR_PCG_PG_INT_OP_ADV_DELAY_LB"));
  Int_OP_Label2->setText(T("STR_PCG_PG_INT_OP_ADV_TEMPERROROFFSET_LB"));
  Int_OP_CheckBox2->setText(T("STR_PCG_PG_INT_OP_ADV_EXTADREN_CHB"));
  Int_OP_Button1->setText(T("STR_PCG_PG_INT_OP_ADV_CLOSE_BT"));
  // The width is at least 500 pixels, wider if the longest caption in the current language asks
  // for more. The height stays 250. The size is recomputed after every text change.
  setFixedSize(std::max(500, sizeHint().width()), 250);
}

bool ConfShowParam(TEditNumBase& edit, const T_ROM_Module& rom, std::string_view param) {
  const auto r = ConfReadParam(rom, param);
  // A missing parameter leaves both the field's limits and its value untouched.
  if (!r)
    return false;
  // qobject_cast picks the field's kind. A field of neither kind keeps its limits and only
  // receives the value.
  if (auto* i = qobject_cast<TEditInt*>(&edit)) {
    // Limits of a float32 parameter shown in an integer field go through ConfRoundToInt. Limits of
    // other types are truncated by the cast to int32.
    auto whole = [&](double v) {
      return r->Type == ROM_PARAM_TYPE_FLOAT32 ? ConfRoundToInt(static_cast<float>(v))
                                               : static_cast<std::int32_t>(v);
    };
    // Widen first, so that the new limits apply whatever the old ones were.
    i->SetMaxValue(std::numeric_limits<std::int32_t>::max());
    i->SetMinValue(whole(r->Min));
    i->SetMaxValue(whole(r->Max));
  } else if (auto* f = qobject_cast<TEditFloat*>(&edit)) {
    f->SetMaxValue(std::numeric_limits<double>::max());
    f->SetMinValue(r->Min);
    f->SetMaxValue(r->Max);
    // Single precision is switched on only for float32 parameters, so a double parameter keeps its
    // full precision in the field.
    f->SetSingle(r->Type == ROM_PARAM_TYPE_FLOAT32);
  }
  // The value is set after the limits, so it meets the parameter's own range and not the field's
  // earlier one.
  edit.SetHeldValue(r->Value);
  return true;
}

void TConfIntOPForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as the system restoring the window, keeps what the user sees. Only a
  // show requested by the program reloads.
  if (event->spontaneous())
    return;
  UpdateUI();
  UpdateFormDataFromMem();
}

void TConfIntOPForm::UpdateFormDataFromMem() {
  // Each control is filled only when its parameter exists in the image. A missing parameter leaves
  // the control as it was.
  if (const auto r = ConfReadParam(FROM, "Int_OP_Out_Auto_En")) {
    // Only the stored value 1 shows as checked. A 0, a 2 or anything else shows unchecked.
    Int_OP_CheckBox1->setChecked(r->Value == 1);
    // The interval field and its label are usable only while periodic output is on.
    // UpdateFormDataToMem keeps this the same way when the box is clicked.
    Int_OP_EditInt3->setEnabled(Int_OP_CheckBox1->isChecked());
    Int_OP_Label3->setEnabled(Int_OP_CheckBox1->isChecked());
  }
  const std::pair<TEditInt*, const char*> edits[] = {{Int_OP_EditInt3, "Int_OP_Out_Period"},
                                                     {Int_OP_EditInt1, "Int_OP_Delay"},
                                                     {Int_OP_EditInt2, "Int_OP_Temp_Error_Offset"}};
  // Loading goes through ConfShowParam, so none of these fields raises a change event and nothing
  // is written back.
  for (auto [e, p] : edits)
    ConfShowParam(*e, FROM, p);
  if (const auto r = ConfReadParam(FROM, "Int_OP_Addr_Ext_En")) {
    Int_OP_CheckBox2->setChecked(r->Value == 1);
    // The extension box and the address list are disabled while Int_OP_Addr_Any_En holds 1. With
    // no such parameter, their enabled state stays as it was.
    if (const auto any = ConfReadParam(FROM, "Int_OP_Addr_Any_En")) {
      Int_OP_CheckBox2->setEnabled(any->Value != 1);
      Int_OP_Label4->setEnabled(any->Value != 1);
    }
  }
  QString list = QStringLiteral("(");
  // Lists up to five extension addresses, Int_OP_Addr_Ext_000 to Int_OP_Addr_Ext_004 from the %03d
  // format. For example, stored values 10 to 14 give "(10, 11, 12, 13, 14)".
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Int_OP_Addr_Ext_%03d", i);
    if (const auto r = ConfReadParam(FROM, name)) {
      list += QString::number(static_cast<int>(r->Value));
      if (i < 4)
        list += QStringLiteral(", ");
    }
  }
  Int_OP_Label4->setText(list + QStringLiteral(")"));
}

void TConfIntOPForm::UpdateFormDataToMem(QObject* sender) {
  // The sender chooses exactly one parameter to write. A sender matching none of the branches
  // writes nothing.
  if (sender == Int_OP_CheckBox1) {
    // Check boxes store 1 when checked and 0 when not.
    ConfWriteParam(FROM, "Int_OP_Out_Auto_En", Int_OP_CheckBox1->isChecked() ? 1 : 0);
    Int_OP_EditInt3->setEnabled(Int_OP_CheckBox1->isChecked());
    Int_OP_Label3->setEnabled(Int_OP_CheckBox1->isChecked());
  } else if (sender == Int_OP_EditInt3) {
    ConfWriteParam(FROM, "Int_OP_Out_Period", Int_OP_EditInt3->HeldValue());
  } else if (sender == Int_OP_EditInt1) {
    ConfWriteParam(FROM, "Int_OP_Delay", Int_OP_EditInt1->HeldValue());
  } else if (sender == Int_OP_EditInt2) {
    ConfWriteParam(FROM, "Int_OP_Temp_Error_Offset", Int_OP_EditInt2->HeldValue());
  } else if (sender == Int_OP_CheckBox2) {
    ConfWriteParam(FROM, "Int_OP_Addr_Ext_En", Int_OP_CheckBox2->isChecked() ? 1 : 0);
    // Switched on, the extension takes the addresses that follow from the address.
    if (Int_OP_CheckBox2->isChecked()) {
      ConfUpdateExtAddresses(FROM);
      // Reloading shows the recomputed addresses in the list label. It also re-reads every other
      // control from the image.
      UpdateFormDataFromMem();
    }
  }
}

} // namespace qor
