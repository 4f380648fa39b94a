target_sources(qor_core PRIVATE
  rom/ROM_Types.h rom/ROM_Types.cpp
  rom/ROM_Basic.h rom/ROM_Basic.cpp
  rom/ROM_0204.h rom/ROM_0204.cpp
  rom/ROM_0210.h rom/ROM_0210.cpp
  rom/ROM.h rom/ROM.cpp
  rom/ROM_lang.h rom/ROM_lang.cpp
  rom/qorctl_lang.h rom/qorctl_lang.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/rom)
