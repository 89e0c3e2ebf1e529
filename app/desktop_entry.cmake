# The desktop launcher of a portable folder, written at install time for the prefix the
# program runs from. Any prefix works: its characters are escaped as desktop entries require.
#   include(desktop_entry.cmake)
#   write_desktop_launcher(<template> <launcher file> <folder of the program>)

# A value of a desktop entry's string type: backslash, line break, tab and carriage return
# escaped, and a leading blank, which would otherwise be taken for the space after "=".
function(desktop_entry_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REGEX REPLACE "^ " "\\\\s" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The Exec value that runs program (an absolute path) without arguments: the path in double
# quotes, with ", `, $ and \ escaped inside them and % written %%, then escaped as a string.
function(desktop_entry_exec out program)
  string(REPLACE "\\" "\\\\" quoted "${program}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  if(program MATCHES "%")
    # GLib looks for the program named first before it turns %% into %, and finds no such file:
    # sh is named first instead, and runs the program given as its $0.
    set(exec "/bin/sh -c \"exec \\\"\\$0\\\"\" \"${quoted}\"")
  else()
    set(exec "\"${quoted}\"")
  endif()
  desktop_entry_string(exec "${exec}")
  set(${out} "${exec}" PARENT_SCOPE)
endfunction()

function(write_desktop_launcher template launcher folder)
  desktop_entry_exec(LUMOSET_EXEC "${folder}/DMX512Lumoset")
  desktop_entry_string(LUMOSET_PATH "${folder}")
  desktop_entry_string(LUMOSET_ICON "${folder}/dmx512lumoset.png")
  configure_file("${template}" "${launcher}" @ONLY)
endfunction()
