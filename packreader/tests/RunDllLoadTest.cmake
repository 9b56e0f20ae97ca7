# SPDX-License-Identifier: MIT
# Writes the sample demos with SAMPLE into WORK, runs PROGRAM (through EMULATOR when
# given) on them and compares its output with EXPECTED, the output of the Linux
# library on the same demos. With -DUPDATE=ON the output replaces EXPECTED.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(folder "${WORK}/")
if(EMULATOR)
  set(folder "Z:${WORK}/") # the Windows form of the folder under Wine
endif()
foreach(args "" "--folder;Old;--ext;dem")
  execute_process(COMMAND ${EMULATOR} ${SAMPLE} ${folder} ${args} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SAMPLE} failed: ${status}")
  endif()
endforeach()
file(GLOB demos RELATIVE "${WORK}" "${WORK}/Demos/*.demo4" "${WORK}/Old/*.dem")
list(SORT demos)
# Both folders through one folder argument: the names carry their subfolder.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} "${WORK}/output.txt" ${folder} ${demos} missing.demo4
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
if(UPDATE)
  configure_file("${WORK}/output.txt" "${EXPECTED}" COPYONLY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/output.txt" "${EXPECTED}" RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the output ${WORK}/output.txt differs from ${EXPECTED}")
endif()
list(LENGTH demos count)
message(STATUS "${count} demos walked and dumped as expected")
