target_sources(qor_core PRIVATE
  config/conf_main_lang.h config/conf_main_lang.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/config)
