include(GoogleTest)

# One static library per src/ folder (or DIR, a folder below it); its sources
# are the folder's .cpp files, so adding a file needs no CMake edit. The
# folder and its DEPS are recorded for the layer check (check_layers.py).
function(mentovo_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;SUBDIRS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DIR)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  endif()
  set(patterns "${dir}/*.cpp")
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND patterns "${dir}/${sub}/*.cpp")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  mentovo_record_layer(${name} "${dir}" "${ARG_SUBDIRS}" "${ARG_DEPS}")
endfunction()

# A target that only gathers others, so that callers can name one.
function(mentovo_umbrella name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARGN})
  mentovo_record_layer(${name} "" "" "${ARGN}")
endfunction()

# Records one target for the layer check: "name|folder,sub,...|dep;dep".
function(mentovo_record_layer name dir subdirs deps)
  set(folders "")
  if(dir)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} "${dir}")
    set(folders ${rel})
    foreach(sub ${subdirs})
      list(APPEND folders "${rel}/${sub}")
    endforeach()
  endif()
  string(REPLACE ";" "," folders "${folders}")
  string(REPLACE ";" "," deps "${deps}")
  set_property(GLOBAL APPEND PROPERTY MENTOVO_LAYERS "${name}|${folders}|${deps}")
endfunction()

# Writes the recorded targets, one a line, for check_layers.py.
function(mentovo_write_layers)
  get_property(layers GLOBAL PROPERTY MENTOVO_LAYERS)
  string(REPLACE ";" "\n" text "${layers}")
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${text}\n")
endfunction()

# One test program per tests/ folder, from its *_test.cpp files.
function(mentovo_test_folder name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MENTOVO_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    MENTOVO_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
  if(ARG_LABEL STREQUAL "unit")
    add_dependencies(unit_tests ${name})
  endif()
endfunction()
