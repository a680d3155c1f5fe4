# cmake -DSOURCE=<checkout> -P NoImageFiles.cmake
# Fails when the checkout tracks an image file outside the fixtures named below: the program's
# pictures are drawn by tools/artwork at build time. Passes with a note outside a git checkout.
cmake_minimum_required(VERSION 3.20)
# The renderer's reviewed reference picture: the test compares against it, so it cannot be drawn.
set(fixtures tests/render/golden/composite_scene.png)
find_program(GIT git)
if(NOT GIT OR NOT EXISTS ${SOURCE}/.git)
  message(STATUS "not a git checkout: nothing to check")
  return()
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE} -c core.quotepath=off ls-files RESULT_VARIABLE result OUTPUT_VARIABLE listing
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(STATUS "git cannot list the checkout (${error}): nothing to check")
  return()
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
set(found)
foreach(file IN LISTS files)
  string(TOLOWER "${file}" lower)
  if(lower MATCHES "\\.(png|jpe?g|gif|bmp|ico|cur|ani|xpm|xbm|tiff?|webp|svgz?|psd|tga)$"
     AND NOT file IN_LIST fixtures)
    list(APPEND found "${file}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "image files in the repository (draw them in tools/artwork instead):\n  ${found}")
endif()
