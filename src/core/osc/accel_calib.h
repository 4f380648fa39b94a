// One calibration of the accelerometer, whose readings come with the oscilloscope's
// frames: the tool calculates it (qor_tools), the sensor's registers and the
// configuration image carry it (qor_device, qor_config), so it lives below both.
#pragma once

namespace qor {

// Zero angles and the cable direction.
struct TCalibData {
  double Angle_Zero_X = 0;
  double Angle_Zero_Y = 0;
  double Angle_Zero_Z = 0;
  double Angle_Direction = 0;
  friend bool operator==(const TCalibData&, const TCalibData&) = default;
};

} // namespace qor
