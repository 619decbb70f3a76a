# Writes the ctest file of one GoogleTest binary with one test per test suite: each
# suite runs in a process of its own, all its tests one after another, instead of a
# process per test. GoogleTest's output still names every test that fails.
#
# Run with cmake -P after the binary is built, with SETTINGS naming a file that sets:
#   EXECUTABLE  the test binary
#   PREFIX      put before each suite's name in ctest's name
#   ENVIRONMENT the tests' environment (a list of NAME=VALUE)
#   LONG        a list of SUITE=SHARDS for suites that run for seconds: such a suite is
#               split into that many processes with GoogleTest's own sharding, and
#               they are started before the others so that short suites fill the end
#   TIMEOUT     seconds that listing the tests may take
#   OUTPUT      the ctest file to write
cmake_minimum_required(VERSION 3.25)

include("${SETTINGS}")

# A stale file must not outlive a failed listing: ctest would run yesterday's suites.
file(REMOVE "${OUTPUT}")

execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                TIMEOUT ${TIMEOUT}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${status}):\n${listing}\n${errors}")
endif()

# A suite is a line "Suite." (with "  # TypeParam = ..." after it for typed suites), its
# tests are the indented lines below it. Parameter values printed after '#' may hold
# any character, so only what comes before the first '#' of a line is kept, and the
# characters that CMake's lists treat specially are dropped before splitting lines.
string(REGEX REPLACE "[][;\\]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\. *$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  +[^ ]" AND NOT suite STREQUAL "")
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()
if(suites STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} lists no tests:\n${listing}")
endif()

set(shards_of "")
foreach(entry IN LISTS LONG)
  if(NOT entry MATCHES "^([^=]+)=([1-9][0-9]*)$")
    message(FATAL_ERROR "LONG wants SUITE=SHARDS, not '${entry}'")
  endif()
  if(NOT CMAKE_MATCH_1 IN_LIST suites)
    message(FATAL_ERROR "LONG names ${CMAKE_MATCH_1}, which ${EXECUTABLE} does not have")
  endif()
  set(shards_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

# A suite whose tests all skipped (nothing passed, nothing failed after the list of
# skipped tests) shows as skipped. A failure or a sanitizer report printed after that
# list keeps the output from ending there, and so is never hidden as a skip.
set(skipped [=[\[  PASSED  \] 0 tests\.
\[  SKIPPED \] [0-9]+ tests?, listed below:
(\[  SKIPPED \] [^
]*
)*$]=])

set(text "")
foreach(suite IN LISTS suites)
  set(shards 1)
  set(cost 0)
  if(DEFINED shards_${suite})
    set(shards ${shards_${suite}})
    if(shards GREATER count_${suite})
      set(shards ${count_${suite}})
    endif()
    # Above every recorded time of a short suite, so these start first on a fresh build.
    set(cost 1000)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name "${PREFIX}${suite}")
    set(environment "${ENVIRONMENT}")
    if(shards GREATER 1)
      math(EXPR number "${index} + 1")
      string(APPEND name ".${number}of${shards}")
      list(APPEND environment "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
    endif()
    string(APPEND text
      "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES\n"
      "  ENVIRONMENT [==[${environment}]==]\n"
      "  SKIP_REGULAR_EXPRESSION [==[${skipped}]==]")
    if(cost GREATER 0)
      string(APPEND text "\n  COST ${cost}")
    endif()
    string(APPEND text ")\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${text}")
