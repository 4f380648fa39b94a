/*
 * Builds the decimal field, handing its logic this control as the view.
 */
#include "Edit_Float.h"

namespace qor {

TEditFloat::TEditFloat(QWidget* parent) : TEditNumBase(parent), FLogic(View()) {}

} // namespace qor
