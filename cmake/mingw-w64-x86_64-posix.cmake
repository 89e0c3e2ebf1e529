# Cross-building the Windows x64 console on Debian: mingw-w64 with the posix thread model
# (std::thread and Qt need it), Qt for mingw from LUMOSET_QT_MINGW, Qt's host tools (moc, rcc)
# from the system's own Qt, and the tests run under Wine through script/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMOSET_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMOSET_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMOSET_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMOSET_MINGW_TRIPLE}-windres)

# try_compile runs this file again in a project of its own: hand the Qt prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMOSET_QT_MINGW)
if(NOT LUMOSET_QT_MINGW AND DEFINED ENV{LUMOSET_QT_MINGW})
  set(LUMOSET_QT_MINGW "$ENV{LUMOSET_QT_MINGW}")
endif()
if(NOT LUMOSET_QT_MINGW)
  message(FATAL_ERROR "Set LUMOSET_QT_MINGW to a Qt 6 for mingw-w64 x64 prefix (script/windows does)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${LUMOSET_MINGW_TRIPLE} ${LUMOSET_QT_MINGW})
set(CMAKE_PREFIX_PATH ${LUMOSET_QT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../script/wine-run)

# The system's rcc compresses with zstd where that pays, and Qt for mingw reads no zstd: the
# resources go in with zlib or as they are.
set(CMAKE_AUTORCC_OPTIONS --no-zstd)
