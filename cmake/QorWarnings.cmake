# Warnings for every target of the project (never for third-party code).
add_library(qor_warnings INTERFACE)
target_compile_options(qor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wimplicit-fallthrough -Wformat=2)
# -Wnull-dereference is left out: GCC 12 reports it falsely at -O3 on bounds-checked
# buffers and stream iterators, so it would only teach people to work around it.
# GCC 12 misreads std::string concatenation at -O3 as an overlapping copy (its bug
# 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(qor_warnings INTERFACE -Wno-restrict)
endif()
if(QOR_WERROR)
  target_compile_options(qor_warnings INTERFACE -Werror)
endif()
