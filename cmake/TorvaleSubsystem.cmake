# torvale_subsystem(<name> [PUBLIC_LINKS libs...] [PRIVATE_LINKS libs...])
#
# Declares one subsystem: the static library torvale_<name> of every .cpp and
# .h in the calling folder (src/<name>), with src/ on its include path and our
# warnings, and its test folder tests/<name>: each tests/<name>/tst_*.cpp
# becomes a test program linked to the library and the test support, run by
# ctest headless. The library builds with Qt's strict string settings
# (torvale_strict); its tests do not. A new subsystem is one folder under
# src/ with one line in its CMakeLists.txt, one add_subdirectory in the top
# CMakeLists.txt, and a folder under tests/.
function(torvale_subsystem name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(torvale_${name} STATIC ${sources})
  target_include_directories(torvale_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(torvale_${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS} torvale_options torvale_strict)
  set_property(GLOBAL APPEND PROPERTY TORVALE_SUBSYSTEMS ${name})
endfunction()

# Called once from tests/CMakeLists.txt, after the test support library:
# registers the test programs of every declared subsystem.
function(torvale_subsystem_tests)
  get_property(subsystems GLOBAL PROPERTY TORVALE_SUBSYSTEMS)
  foreach(name ${subsystems})
    file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/tst_*.cpp)
    foreach(src ${tests})
      get_filename_component(test ${src} NAME_WE)
      add_executable(${test} ${src})
      target_link_libraries(${test} PRIVATE torvale_testsupport torvale_${name} Qt6::Test torvale_options)
      # Tests that keep the documentation's examples true read them from the source.
      target_compile_definitions(${test} PRIVATE TORVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      add_test(NAME ${name}/${test} COMMAND ${test})
      set_tests_properties(${name}/${test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=America/Chicago;TORVALE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
        TIMEOUT 600)
    endforeach()
  endforeach()
endfunction()
