# What the platform needs of every target. MinGW-w64 declares localtime_r and the
# other POSIX thread-safe calls only when asked.
if(MINGW)
  add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
endif()
# windows.h without its min and max macros and without the rarely used parts.
if(WIN32)
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
endif()
