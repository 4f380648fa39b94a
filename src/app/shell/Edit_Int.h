// `TEditInt`: a single-line field for one signed 32-bit number within a range.
#pragma once

#include "Edit_Num.h"

namespace qor {

class TEditInt final : public TEditNumBase {
  Q_OBJECT
public:
  // Starts at its minimum, 0, showing "0".
  explicit TEditInt(QWidget* parent = nullptr);

  // Writing clamps, shows and raises OnChangeValue.
  std::int32_t Value() const { return FLogic.Value(); }
  void SetValue(std::int32_t value) { FLogic.SetValue(value); }
  // Clamps and shows without an event: for filling the field from data.
  void SetLockValue(std::int32_t value) { FLogic.SetLockValue(value); }
  // A value left outside the new range is clamped and shown, without an event.
  std::int32_t MinValue() const { return FLogic.MinValue(); }
  void SetMinValue(std::int32_t value) { FLogic.SetMinValue(value); }
  std::int32_t MaxValue() const { return FLogic.MaxValue(); }
  void SetMaxValue(std::int32_t value) { FLogic.SetMaxValue(value); }

  TIntHintFormat BalloonHintFormat() const { return FLogic.BalloonHintFormat(); }
  void SetBalloonHintFormat(TIntHintFormat format) { FLogic.SetBalloonHintFormat(format); }

protected:
  TEditNumLogic& Logic() override { return FLogic; }
  const TEditNumLogic& Logic() const override { return FLogic; }

private:
  TEditIntLogic FLogic;
};

} // namespace qor
