# cmake -DSOURCE_DIR=<source tree> -P run_without_display.cmake
# script/run without any display: a clear message and a failing status before anything is
# built, not the toolkit's abort and a core dump.
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
                        "${SOURCE_DIR}/script/run"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                TIMEOUT 60)
if(result EQUAL 0 OR NOT result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "script/run without a display ended with ${result}: ${output}${errors}")
endif()
if(NOT errors MATCHES "needs a desktop session \\(no DISPLAY or WAYLAND_DISPLAY\\)")
  message(FATAL_ERROR "script/run did not say what is missing: ${output}${errors}")
endif()
