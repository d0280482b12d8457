# Warnings, sanitizers and the helpers that declare the project's libraries, programs and tests.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(BRISVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

# brisvane_library(<name> [DEPS <targets>...])
# A subsystem library made of every .cpp/.h in the calling folder. Until a folder holds sources it is an
# interface library, so later work only adds files.
function(brisvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(_src)
    add_library(${name} STATIC ${_src} ${_hdr})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# brisvane_program(<name> SOURCES ... DEPS ...)
# An executable carrying the program version in its own ELF section, read back by the version routines.
function(brisvane_program name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  set(_ver ${CMAKE_BINARY_DIR}/generated/${name}_version.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_section.cpp.in ${_ver} @ONLY)
  add_executable(${name} ${ARG_SOURCES} ${_ver})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# brisvane_test(<name> DEPS ...): a GoogleTest program made of every .cpp in the calling folder.
function(brisvane_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE brisvane_testmain ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE BRISVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 600)
endfunction()

# brisvane_test_version_section(<test>): gives a test program the version section the programs carry, and
# its text as BRISVANE_VERSION_TEXT, so tests can read a version back from their own executable.
function(brisvane_test_version_section name)
  set(_ver ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version_section.cpp.in ${_ver} @ONLY)
  target_sources(${name} PRIVATE ${_ver})
  target_compile_definitions(${name} PRIVATE BRISVANE_VERSION_TEXT="${PROJECT_VERSION}")
endfunction()
