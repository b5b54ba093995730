# cmake -DEXECUTABLE=<file> -DDEBUG_FILE=<file> -DOBJCOPY=<objcopy>
#       -DREADELF=<readelf> -P StripLauncher.cmake
#
# Strips EXECUTABLE as it ships. Its debug information, when the build has
# any, goes to DEBUG_FILE first, which the executable then names by a GNU
# debuglink. A build without any (CMake's Release and MinSizeRel) gets
# neither the file nor the link: an empty file would only send gdb looking
# for information that is not there. Such a build also removes the file that
# an earlier build of another type left behind.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${rc}")
  endif()
endfunction()

execute_process(COMMAND ${READELF} -S -W "${EXECUTABLE}" OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Cannot read ${EXECUTABLE}")
endif()

if(sections MATCHES "[ \t]\\.debug_info[ \t]")
  get_filename_component(debug_dir "${DEBUG_FILE}" DIRECTORY)
  file(MAKE_DIRECTORY "${debug_dir}")
  run(${OBJCOPY} --only-keep-debug "${EXECUTABLE}" "${DEBUG_FILE}")
  run(${OBJCOPY} --strip-all "--add-gnu-debuglink=${DEBUG_FILE}" "${EXECUTABLE}")
else()
  file(REMOVE "${DEBUG_FILE}")
  run(${OBJCOPY} --strip-all "${EXECUTABLE}")
endif()
