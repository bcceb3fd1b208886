# The project's headers that bring in the JSON layer (core/json.h itself and
# every header that includes one of them), computed once per configure.
function(quillop_json_headers out)
  get_property(known GLOBAL PROPERTY QUILLOP_JSON_HEADERS SET)
  if(NOT known)
    set(globs)
    foreach(folder IN LISTS QUILLOP_FOLDERS ITEMS tests)
      list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    endforeach()
    file(GLOB_RECURSE headers RELATIVE ${CMAKE_SOURCE_DIR} ${globs})
    set(json_headers core/json.h)
    set(grown TRUE)
    while(grown)
      set(grown FALSE)
      foreach(header IN LISTS headers)
        if(header IN_LIST json_headers)
          continue()
        endif()
        file(STRINGS ${CMAKE_SOURCE_DIR}/${header} includes REGEX "^#include \"")
        foreach(json_header IN LISTS json_headers)
          get_filename_component(name ${json_header} NAME)
          if(includes MATCHES "\"(${json_header}|${name})\"")
            list(APPEND json_headers ${header})
            set(grown TRUE)
            break()
          endif()
        endforeach()
      endforeach()
    endwhile()
    set_property(GLOBAL PROPERTY QUILLOP_JSON_HEADERS ${json_headers})
  endif()
  get_property(json_headers GLOBAL PROPERTY QUILLOP_JSON_HEADERS)
  set(${out} ${json_headers} PARENT_SCOPE)
endfunction()

# JSON_GROUP: the target's sources that include the JSON layer compile as one
# unit. Each of them otherwise spends seconds on nlohmann's templates (a
# precompiled header saves little with g++ here and costs every other file
# more to load than it saves); names in their anonymous namespaces must differ.
function(quillop_group_json target sources)
  quillop_json_headers(json_headers)
  set(pattern "")
  foreach(header IN LISTS json_headers)
    get_filename_component(name ${header} NAME)
    string(APPEND pattern "|${header}|${name}")
  endforeach()
  string(SUBSTRING "${pattern}" 1 -1 pattern)
  string(REPLACE "." "\\." pattern "${pattern}")
  set(grouped)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"")
    if(includes MATCHES "\"(${pattern})\"")
      list(APPEND grouped ${source})
    endif()
  endforeach()
  list(LENGTH grouped count)
  if(count GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    set_source_files_properties(${grouped} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP json)
  endif()
endfunction()

# quillop_one_unit(<target> <file>...): the target's sources compile as one
# unit, apart from the files named (relative to the current folder), whose
# names in their anonymous namespaces clash with another file's. The headers
# and the templates they bring are then compiled once, not once per file.
function(quillop_one_unit target)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 0)
  set(alone ${ARGN})
  if(alone)
    list(TRANSFORM alone PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${alone} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# quillop_library(<folder> [JSON_GROUP | ONE_UNIT] [ALONE file...] [PARTS sub...]
# [DEPS lib...]): one static library per source folder, made of every .cpp in
# it and in the subfolders named by PARTS (folders for reading, not
# libraries); headers are included as "<folder>/<file>.h" or
# "<folder>/<part>/<file>.h". ONE_UNIT: see quillop_one_unit.
function(quillop_library folder)
  cmake_parse_arguments(ARG "JSON_GROUP;ONE_UNIT" "" "PARTS;DEPS;ALONE" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(part IN LISTS ARG_PARTS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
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
  if(ARG_JSON_GROUP AND sources)
    quillop_group_json(${folder} "${sources}")
  endif()
  if(ARG_ONE_UNIT AND sources)
    quillop_one_unit(${folder} ${ARG_ALONE})
  endif()
endfunction()

# quillop_tests(<folder> [DEPS lib...] [ALONE file...]): one test program for
# tests/<folder>, registered with CTest as one test. One process per program
# keeps the run's cost with the work, not with the number of cases (each
# process pays the sanitizers' start-up); --gtest_brief=1 still names every
# failing case. Each runs as a run of its own (tests/own_run.sh): a runtime
# folder and home of its own, as a new account's, removed at its end.
# The program's sources compile as one unit (quillop_one_unit, ALONE names
# the exceptions): compiled one by one, each test file spent most of its time
# on the same test-framework and JSON templates, most of the test build.
function(quillop_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Programs that may do network I/O ignore SIGPIPE from the start.
  if(folder STREQUAL "platform" OR "platform" IN_LIST ARG_DEPS)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/ignore_sigpipe.cpp)
  endif()
  add_executable(${folder}_tests ${sources})
  # The built-in HTTP client is linked in, not loaded (platform/builtin_http.h).
  if(folder STREQUAL "platform" OR "platform" IN_LIST ARG_DEPS)
    target_link_libraries(${folder}_tests PRIVATE builtin_http)
  endif()
  # tests/tools has no library of its own: it names the tools' units in DEPS.
  if(TARGET ${folder})
    target_link_libraries(${folder}_tests PRIVATE ${folder})
  endif()
  target_link_libraries(${folder}_tests PRIVATE ${ARG_DEPS} GTest::gmock_main)
  target_compile_definitions(${folder}_tests PRIVATE
    QUILLOP_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  quillop_one_unit(${folder}_tests ${ARG_ALONE})
  add_test(NAME ${folder}_tests
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/own_run.sh $<TARGET_FILE:${folder}_tests> --gtest_brief=1
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${folder}_tests PROPERTIES
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;QT_QPA_PLATFORM=offscreen")
endfunction()
