# One folder of src/ is one static library. A library names the libraries it builds on; a source
# file that includes a header of any other folder of src/ (one above it, or one it did not
# declare) fails the build with the file and the line.
#
#   zarvic_library(<target> SOURCES <files...> [DEPENDS <zarvic libraries...>] [LIBS <others...>])
#
# The folder is the one of the calling CMakeLists.txt; headers are included from src/ as
# "core/model/LiveTree.h".

function(zarvic_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  get_filename_component(ZARVIC_SOURCE_ROOT "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src" ABSOLUTE)
  set(ZARVIC_CHECK_INCLUDES "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckIncludes.cmake")
  file(RELATIVE_PATH folder "${ZARVIC_SOURCE_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")

  # The folders this library may include from: its own and those of everything below it.
  set(allowed "${folder}")
  foreach(dep IN LISTS ARG_DEPENDS)
    get_property(dep_allowed GLOBAL PROPERTY "ZARVIC_ALLOWED_${dep}")
    if(NOT dep_allowed)
      message(FATAL_ERROR "${target}: declare ${dep} before the libraries that depend on it")
    endif()
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY "ZARVIC_ALLOWED_${target}" "${allowed}")

  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${ZARVIC_SOURCE_ROOT}")
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})

  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked")
  list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE paths)
  string(REPLACE ";" "," allowed_arg "${allowed}")
  string(REPLACE ";" "," paths_arg "${paths}")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DTARGET=${target}" "-DALLOWED=${allowed_arg}" "-DFILES=${paths_arg}"
            "-DSTAMP=${stamp}" -P "${ZARVIC_CHECK_INCLUDES}"
    DEPENDS ${paths} "${ZARVIC_CHECK_INCLUDES}"
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_includes)
endfunction()

# An interface library that stands for several libraries (and what they may include).
function(zarvic_group target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(allowed "")
  foreach(dep IN LISTS ARG_DEPENDS)
    get_property(dep_allowed GLOBAL PROPERTY "ZARVIC_ALLOWED_${dep}")
    list(APPEND allowed ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY "ZARVIC_ALLOWED_${target}" "${allowed}")
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
endfunction()
