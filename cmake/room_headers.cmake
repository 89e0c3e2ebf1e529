# lumoset_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...)
#
# Headers are included by their path from the repository root ("serial/serial_link.h"), but the
# root itself is nobody's include directory: a target that could see the root could include any
# room. Instead each target gets a staging directory of its own under the build tree,
# include/<target>/, holding one symbolic link per <path> (a room's folder, or single header
# files) that points back into the source tree. With PUBLIC or INTERFACE the staging directory
# travels with the target's links, so "room/header.h" resolves exactly for the targets that link
# the room, and an include of a room a target does not link fails to compile.
function(lumoset_headers target scope)
  set(stage ${PROJECT_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "lumoset_headers(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent ${stage}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${stage}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${stage})
endfunction()
