# cmake -DSOURCE_DIR=<source tree> -DSCRATCH=<empty dir to use> -P launcher_check.cmake
# The desktop launcher of folders whose names hold the characters a desktop entry treats
# specially, each run by GLib's own launcher (gio launch, as GNOME's menus run it): the program
# it starts is the folder's, started in that folder.
include("${SOURCE_DIR}/app/desktop_entry.cmake")
execute_process(COMMAND rm -rf -- "${SCRATCH}")

set(folders
    "plain"
    "with blanks"
    "100% sure"
    "a%fb%%c"
    "the \"main\" desk"
    "Joe's desk"
    "$HOME and `date`"
    "back\\slash\\\\twice"
    "a#b&c|d<e>f(g)h*i?j~k")
list(LENGTH folders count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET folders ${i} name)
  set(folder "${SCRATCH}/${i}/${name}")
  set(record "${SCRATCH}/${i}/started")
  # Stands in for the program: writes where it was started from and in which folder. (CMake's
  # own file commands take a backslash for a separator: mkdir and install make the folder.)
  file(WRITE "${SCRATCH}/${i}/program"
       "#!/bin/sh\nprintf '%s\\n%s\\n' \"$0\" \"$PWD\" > \"${SCRATCH}/${i}/started.tmp\"\n"
       "mv \"${SCRATCH}/${i}/started.tmp\" \"${record}\"\n")
  execute_process(COMMAND mkdir -p -- "${folder}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND install -m 755 -- "${SCRATCH}/${i}/program" "${folder}/DMX512Lumoset"
                  COMMAND_ERROR_IS_FATAL ANY)
  write_desktop_launcher("${SOURCE_DIR}/app/dmx512lumoset.desktop.in"
                         "${SCRATCH}/${i}/DMX512Lumoset.desktop" "${folder}")
  execute_process(COMMAND gio launch "${SCRATCH}/${i}/DMX512Lumoset.desktop"
                  RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT result EQUAL 0)
    file(READ "${SCRATCH}/${i}/DMX512Lumoset.desktop" launcher)
    message(FATAL_ERROR "gio launch refused the launcher of \"${name}\": ${errors}\n${launcher}")
  endif()
  foreach(attempt RANGE 600)  # the program runs on its own once launched
    if(EXISTS "${record}")
      break()
    endif()
    execute_process(COMMAND sleep 0.1)
  endforeach()
  if(NOT EXISTS "${record}")
    message(FATAL_ERROR "the launcher of \"${name}\" started nothing")
  endif()
  file(READ "${record}" started)
  if(NOT started STREQUAL "${folder}/DMX512Lumoset\n${folder}\n")
    message(FATAL_ERROR "the launcher of \"${name}\" started:\n${started}")
  endif()
endforeach()
execute_process(COMMAND rm -rf -- "${SCRATCH}")
