# oscpack (OSC messages): Debian's liboscpack-dev has no CMake package and no pkg-config file;
# its headers are under include/oscpack/osc, as in the Windows prefix, which has a static
# library that needs Windows' sockets and multimedia timers beside it. Gives oscpack::oscpack.
if(NOT TARGET oscpack::oscpack)
  find_path(OSCPACK_INCLUDE_DIR osc/OscReceivedElements.h PATH_SUFFIXES oscpack REQUIRED)
  find_library(OSCPACK_LIBRARY NAMES oscpack REQUIRED)
  add_library(oscpack::oscpack UNKNOWN IMPORTED)
  set_target_properties(oscpack::oscpack PROPERTIES
    IMPORTED_LOCATION ${OSCPACK_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${OSCPACK_INCLUDE_DIR})
  if(WIN32)
    set_property(TARGET oscpack::oscpack PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 winmm)
  endif()
endif()
