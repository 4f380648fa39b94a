# Warnings for every target of the project (never for third-party code).
add_library(qor_warnings INTERFACE)
target_compile_options(qor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wnull-dereference -Wimplicit-fallthrough -Wformat=2)
if(QOR_WERROR)
  target_compile_options(qor_warnings INTERFACE -Werror)
endif()
