# Runs the layer check over the fixture tree: it must fail and name exactly the two includes
# that go upwards, with their lines, and nothing that is allowed.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE}/src -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(out "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes:\n${out}")
endif()
foreach(expected "src/device/Model.h:6: device may not include settings/Strings.h"
                 "src/ui/Window.cpp:3: ui may not include app/Controller.h"
                 "2 include\\(s\\) against the layer order")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "missing \"${expected}\" in:\n${out}")
  endif()
endforeach()
foreach(unexpected "macro/MacroItem" "Fine.cpp" "platform/hid" "labels/")
  if(out MATCHES "${unexpected}")
    message(FATAL_ERROR "\"${unexpected}\" was refused:\n${out}")
  endif()
endforeach()
