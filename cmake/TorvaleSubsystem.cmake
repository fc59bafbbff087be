# torvale_subsystem(<name> [FOLDERS sub...] [PUBLIC_LINKS libs...] [PRIVATE_LINKS libs...])
#
# Declares one subsystem: the static library torvale_<name> of every .cpp and
# .h in the calling folder (src/<name>) and in the subfolders named by FOLDERS,
# with src/ on its include path and our warnings, and its test folder
# tests/<name>: each tst_*.cpp below it (subfolders mirror the source's)
# becomes a test program linked to the library and the test support, run by
# ctest headless as <name>/<subfolder>/tst_x. The library builds with Qt's
# strict string settings (torvale_strict); its tests do not. A new subsystem
# is one folder under src/ with one line in its CMakeLists.txt, one
# add_subdirectory in the top CMakeLists.txt, and a folder under tests/.
function(torvale_subsystem name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(folder ${ARG_FOLDERS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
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
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/tests/${name}/tst_*.cpp)
    foreach(src ${tests})
      get_filename_component(test ${src} NAME_WE)
      get_filename_component(folder ${src} DIRECTORY)
      add_executable(${test} ${PROJECT_SOURCE_DIR}/tests/${src})
      target_link_libraries(${test} PRIVATE torvale_testsupport torvale_${name} Qt6::Test torvale_options)
      # Tests that keep the documentation's examples true read them from the source.
      target_compile_definitions(${test} PRIVATE TORVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
      add_test(NAME ${folder}/${test} COMMAND ${test})
      set_tests_properties(${folder}/${test} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=America/Chicago;TORVALE_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
        TIMEOUT 600)
    endforeach()
  endforeach()
endfunction()
