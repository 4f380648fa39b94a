target_sources(qor_core PRIVATE
  runtime/runtime.h
  runtime/sync_call_queue.h runtime/sync_call_queue.cpp
  runtime/std_thread.h runtime/std_thread.cpp
  runtime/timer_table.h runtime/timer_table.cpp
  runtime/manual_runtime.h runtime/manual_runtime.cpp
  runtime/loop_runtime.h runtime/loop_runtime.cpp
)
target_include_directories(qor_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/runtime)
