# Register map of the sensor: registers, block layouts, commands, both directions.
target_sources(qor_core PRIVATE
  device/device_regs.h device/device_regs.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/device)
