/*
 * Guards the DTR and RTS levels with one mutex each, so the port can record from any thread what
 * it drove. The setters also stop the read total time-out constant from ever becoming zero.
 */
#include "qeCOMProperties.h"

namespace qor {

bool TqeCOMProperties::DTR() const {
  std::lock_guard lock(fCSDTR);
  return fDTR;
}

void TqeCOMProperties::SetDTR(bool v) {
  std::lock_guard lock(fCSDTR);
  fDTR = v;
}

bool TqeCOMProperties::RTS() const {
  std::lock_guard lock(fCSRTS);
  return fRTS;
}

void TqeCOMProperties::SetRTS(bool v) {
  std::lock_guard lock(fCSRTS);
  fRTS = v;
}

void TqeCOMProperties::SetTimeouts(const TqeTimeouts& v) {
  // For example, with 200 stored, a set whose constant is 0 takes every other field and keeps 200.
  const std::uint32_t keep = fTimeouts.ReadTotalTimeoutConstant;
  fTimeouts = v;
  if (v.ReadTotalTimeoutConstant == 0)
    fTimeouts.ReadTotalTimeoutConstant = keep;
}

void TqeCOMProperties::SetReadTotalTimeoutConstant(std::uint32_t v) {
  if (v != 0)
    fTimeouts.ReadTotalTimeoutConstant = v;
}

} // namespace qor
