# cmake -DNM=<nm> -DPROGRAM=<executable> -P NoLibraryNames.cmake
# Fails when the program defines a function under the name of a library it opens at first use
# (ALSA's snd_*, sd-bus's sd_bus_*, OpenGL's gl*, GLX's glX*, GLU's glu*): a call would then bind
# to that definition or to the library's by link order alone.
execute_process(COMMAND ${NM} --defined-only ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE listing
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${PROGRAM}: ${error}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(found)
set(has_main FALSE)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; upper and lower case T, W and i are functions.
  if(line MATCHES "^[0-9a-fA-F]+ [TtWwi] ([^ ]+)$")
    set(name "${CMAKE_MATCH_1}")
    if(name STREQUAL "main")
      set(has_main TRUE)
    # gl, glX or glu and a capital: a sanitizer's own glob stays out.
    elseif(name MATCHES "^(snd_|sd_bus_|gl[Xu]?[A-Z])")
      # A function's split-off parts (".cold") count with it.
      string(REGEX REPLACE "\\..*" "" name "${name}")
      list(APPEND found "${name}")
    endif()
  endif()
endforeach()
# A program without its symbols would pass without a look.
if(NOT has_main)
  message(FATAL_ERROR "${PROGRAM} lists no function main: its symbols cannot be read")
endif()
if(found)
  list(REMOVE_DUPLICATES found)
  list(LENGTH found count)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "${PROGRAM} defines ${count} functions under a library's name:\n  ${found}")
endif()
