# Refuses an #include against the layer order of the source tree.
#
#   cmake -DROOT=<src folder> -P QkalLayers.cmake
#
# Every file under ROOT belongs to the layer named by its first folder; an include
# "<folder>/..." of another layer is allowed only when that layer is listed below as one the
# file's layer may use. Includes of folders that are no layer (system and library headers) are
# not checked. Prints "file:line: device may not include settings/Strings.h" for each refusal
# and fails when there is one.

# What each layer may include besides itself. The core runs upwards
# base -> platform -> device -> settings -> macro -> {host, firmware}; labels (the texts the
# front ends show for the model) sits on the core; the front ends are on top. sim is the
# virtual mouse behind the platform seam; frontend is where a program chooses it or the Linux
# backend.
set(core base platform device settings macro)
set(allowed_base)
set(allowed_platform base)
set(allowed_device base platform)
set(allowed_settings base platform device)
set(allowed_macro base platform device settings)
set(allowed_host ${core})
set(allowed_firmware ${core})
set(allowed_sim base platform)
set(allowed_labels ${core})
set(allowed_frontend base platform sim)
set(allowed_cli ${core} host firmware labels frontend sim)
set(allowed_ui ${core} host firmware labels)
set(allowed_app ${core} host firmware labels frontend sim ui)
set(layers base platform device settings macro host firmware sim labels frontend cli ui app)

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "QkalLayers.cmake: pass -DROOT=<source folder>")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
get_filename_component(shown_from "${ROOT}" DIRECTORY)
set(refusals 0)
foreach(layer ${layers})
  if(NOT IS_DIRECTORY ${ROOT}/${layer})
    continue()
  endif()
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.c)
  list(SORT files)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    if(NOT lines)
      continue()
    endif()
    # file(STRINGS) drops the line numbers; count them over the whole file, with the characters
    # that mean something in a CMake list (\ ; [ ]) taken out first.
    file(READ ${f} text)
    string(REGEX REPLACE "[][;\\]" " " text "${text}")
    string(REPLACE "\n" ";" all_lines "${text}")
    set(number 0)
    foreach(line IN LISTS all_lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(([A-Za-z_]+)/[^\"]*)\"")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      set(used ${CMAKE_MATCH_2})
      if(used STREQUAL layer OR NOT used IN_LIST layers OR used IN_LIST allowed_${layer})
        continue()
      endif()
      file(RELATIVE_PATH shown ${shown_from} ${f})
      message("${shown}:${number}: ${layer} may not include ${target}")
      math(EXPR refusals "${refusals} + 1")
    endforeach()
  endforeach()
endforeach()

if(refusals GREATER 0)
  message(FATAL_ERROR "${refusals} include(s) against the layer order")
endif()
