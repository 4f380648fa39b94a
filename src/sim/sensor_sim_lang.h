// Texts of qor-sensor-sim, the simulated sensor: its help, its errors and the notes of
// its verbose line log. The ready line's words are fixed and not in the table, since
// scripts wait for them.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& SensorSimLang();
}
