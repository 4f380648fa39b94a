target_sources(qor_core PRIVATE
  tools/dac_calc_module_lang.h tools/dac_calc_module_lang.cpp
  tools/dac_calc_module.h tools/dac_calc_module.cpp
  tools/tool_accel_calc.h tools/tool_accel_calc.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tools)
