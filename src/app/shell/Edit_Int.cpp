/*
 * Builds the integer field, handing its logic this control as the view.
 */
#include "Edit_Int.h"

namespace qor {

TEditInt::TEditInt(QWidget* parent) : TEditNumBase(parent), FLogic(View()) {}

} // namespace qor
