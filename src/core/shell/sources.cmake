target_sources(qor_core PRIVATE
  shell/lang_module.h shell/lang_module.cpp
  shell/lang_tables.h shell/lang_tables.cpp
  shell/main_start_form_lang.h shell/main_start_form_lang.cpp
  shell/util_settings_form_lang.h shell/util_settings_form_lang.cpp
  shell/start_switches.h shell/start_switches.cpp
  shell/Edit_Num_lang.h shell/Edit_Num_lang.cpp
  shell/edit_num_logic.h shell/edit_num_logic.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/shell)
# Settings store, its file and the COM-name resolution.
target_sources(qor_core PRIVATE
  shell/settings_types.h
  shell/util_settings.h shell/util_settings.cpp
  shell/util_settings_lang.h shell/util_settings_lang.cpp
  shell/reg_file.h shell/reg_file.cpp
  shell/registry.h shell/registry.cpp
  shell/config_dir.h shell/config_dir.cpp
  shell/com_names.h shell/com_names.cpp
)
