# Texts of the simulated sensor (qor-sensor-sim): kept in the core so that the table
# check sees them with every other table.
target_sources(qor_core PRIVATE
  sim/sensor_sim_lang.h sim/sensor_sim_lang.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/sim)
