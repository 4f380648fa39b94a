// `TEditFloat`: a single-line field for one number within a range, shown with a fixed
// number of decimals (more where those would hide digits the value holds) and the
// decimal comma.
#pragma once

#include "Edit_Num.h"

namespace qor {

class TEditFloat final : public TEditNumBase {
  Q_OBJECT
public:
  // Holds 0 with an empty text until a value is set.
  explicit TEditFloat(QWidget* parent = nullptr);

  // Writing clamps, shows and raises OnChangeValue.
  double Value() const { return FLogic.Value(); }
  void SetValue(double value) { FLogic.SetValue(value); }
  // Clamps and shows without an event: for filling the field from data.
  void SetLockValue(double value) { FLogic.SetLockValue(value); }
  // A value left outside the new range is clamped and shown, without an event.
  double MinValue() const { return FLogic.MinValue(); }
  void SetMinValue(double value) { FLogic.SetMinValue(value); }
  double MaxValue() const { return FLogic.MaxValue(); }
  void SetMaxValue(double value) { FLogic.SetMaxValue(value); }

  // Decimals shown, 0 to 5.
  int Precision() const { return FLogic.Precision(); }
  void SetPrecision(int decimals) { FLogic.SetPrecision(decimals); }
  // Decimals of the numbers in the hint, 0 to 5.
  int BalloonHintPrecision() const { return FLogic.BalloonHintPrecision(); }
  void SetBalloonHintPrecision(int decimals) { FLogic.SetBalloonHintPrecision(decimals); }

  // Stored in single precision: a confirmed edit is rounded to it and shown as such.
  bool Single() const { return FLogic.Single(); }
  void SetSingle(bool single) { FLogic.SetSingle(single); }

  TFloatHintFormat BalloonHintFormat() const { return FLogic.BalloonHintFormat(); }
  void SetBalloonHintFormat(TFloatHintFormat format) { FLogic.SetBalloonHintFormat(format); }

protected:
  TEditNumLogic& Logic() override { return FLogic; }
  const TEditNumLogic& Logic() const override { return FLogic; }

private:
  TEditFloatLogic FLogic;
};

} // namespace qor
