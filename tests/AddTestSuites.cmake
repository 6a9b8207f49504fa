# Included by CTest, not by CMake: adds one test for every suite of a test program, named
# "<suite>.*", which runs the whole suite in one process. The suites are listed by the program
# itself each time CTest starts, so a new one joins by its name. A suite named in one_per_test gets
# a test per case instead, named "<suite>.<case>".
#
# The suites that draw through the GL driver (named "...GlTest" or "...GlDeathTest") and those run
# a test per case are the longest entries, so they are given a cost that makes CTest start them
# first (it has no timings of its own on a fresh build): a long suite started last would hold the
# whole run up after everything else has finished.
#
# Set by the file that includes this one: program (the test program's path), launcher (what runs
# it, if anything), name (its target name), environment (the tests' ENVIRONMENT property),
# one_per_test (suite names).
if(NOT EXISTS "${program}")
  add_test("${name}_NOT_BUILT" "${name}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND ${launcher} "${program}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # The listing again as a test, which fails and shows why, rather than a run that silently
  # lacks these suites.
  add_test("${name}_NOT_LISTED" ${launcher} "${program}" --gtest_list_tests)
  return()
endif()

function(qel_add_suite_test test filter cost)
  add_test("${test}" ${launcher} "${program}" "--gtest_filter=${filter}")
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${environment}" COST ${cost})
endfunction()

# (list(FIND) rather than IN_LIST: a script CTest includes sets no policies.)
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(each_case -1)
set(added "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND one_per_test "${suite}" each_case)
    list(FIND added "${suite}" seen)
    if(each_case EQUAL -1 AND seen EQUAL -1)
      list(APPEND added "${suite}")
      if(suite MATCHES "Gl(Death)?Test$")
        qel_add_suite_test("${suite}.*" "${suite}.*" 10)
      else()
        qel_add_suite_test("${suite}.*" "${suite}.*" 1)
      endif()
    endif()
  elseif(NOT each_case EQUAL -1 AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)")
    qel_add_suite_test("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" 100)
  endif()
endforeach()
