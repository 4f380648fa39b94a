target_sources(qor_core PRIVATE
  osc/osc_math.h
  osc/osc_types.h osc/osc_types.cpp
  osc/osc_data.h osc/osc_data.cpp
  osc/osc_calc_module.h osc/osc_calc_module.cpp
  osc/osc_main_lang.h osc/osc_main_lang.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/osc)
