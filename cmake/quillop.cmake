# quillop_library(<folder> [DEPS lib...]): one static library per source folder,
# made of every .cpp in it; headers are included as "<folder>/<file>.h".
function(quillop_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A folder without sources yet is an interface library, so that the
  # folders above it can already name it.
  if(sources)
    set(scope PUBLIC)
    add_library(${folder} STATIC ${sources})
  else()
    set(scope INTERFACE)
    add_library(${folder} INTERFACE)
  endif()
  target_include_directories(${folder} ${scope} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(ARG_DEPS)
    target_link_libraries(${folder} ${scope} ${ARG_DEPS})
  endif()
endfunction()

# quillop_tests(<folder> [DEPS lib...]): one test program for tests/<folder>.
function(quillop_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${folder}_tests ${sources})
  target_link_libraries(${folder}_tests PRIVATE ${folder} ${ARG_DEPS} GTest::gmock_main)
  target_compile_definitions(${folder}_tests PRIVATE
    QUILLOP_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${folder}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;QT_QPA_PLATFORM=offscreen")
endfunction()
