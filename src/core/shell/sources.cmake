target_sources(qor_core PRIVATE
  shell/lang_module.h shell/lang_module.cpp
  shell/lang_tables.h shell/lang_tables.cpp
  shell/main_start_form_lang.h shell/main_start_form_lang.cpp
  shell/util_settings_form_lang.h shell/util_settings_form_lang.cpp
  shell/Edit_Num_lang.h shell/Edit_Num_lang.cpp
  shell/edit_num_logic.h shell/edit_num_logic.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/shell)
