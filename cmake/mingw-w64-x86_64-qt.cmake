# The windows-gui preset: the MinGW-w64 cross build of mingw-w64-x86_64.cmake with Qt 6
# for Windows from scripts/qt-windows (its folder in QOR_QT_WINDOWS, else the one that
# script names). The programs link the compiler's runtime as DLLs, as Qt's DLLs do, so
# that one C++ runtime serves both; the Windows folder carries them.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")

if(NOT QOR_QT_WINDOWS)
  set(QOR_QT_WINDOWS "$ENV{QOR_QT_WINDOWS}")
endif()
if(NOT QOR_QT_WINDOWS)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/qt-windows --path
    OUTPUT_VARIABLE QOR_QT_WINDOWS OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT EXISTS ${QOR_QT_WINDOWS}/.complete)
  message(FATAL_ERROR "No Qt for Windows in '${QOR_QT_WINDOWS}': run scripts/qt-windows first")
endif()
set(QOR_QT_WINDOWS ${QOR_QT_WINDOWS} CACHE PATH "Qt 6 for Windows (scripts/qt-windows)")
list(APPEND CMAKE_FIND_ROOT_PATH ${QOR_QT_WINDOWS})
list(APPEND CMAKE_PREFIX_PATH ${QOR_QT_WINDOWS})
# Debian's Qt serves as the host tools (moc, rcc, uic).
set(QT_HOST_PATH /usr CACHE PATH "")
set(Qt6HostInfo_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo CACHE PATH "")
# Every program into one folder that is laid out as the installed one (Qt's DLLs and
# plugins beside the programs, packaging/windows), so that the tests under Wine find
# them as the installed programs do.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
