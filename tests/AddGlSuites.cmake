# Included by CTest, not by CMake: adds one test for every suite of a test program whose name ends
# in "GlTest" or "GlDeathTest", named "<suite>.*", which runs the whole suite in one process. The
# suites are listed by the program itself each time CTest starts, so a new one joins by its name.
# A suite named in one_per_test gets a test per case instead, named "<suite>.<case>".
#
# These are the suite's longest entries, so they are given a cost that makes CTest start them
# first (it has no timings of its own on a fresh build): a long suite started last would hold the
# whole run up after everything else has finished.
#
# Set by the file that includes this one: program (the test program's path), name (its target
# name), environment (the tests' ENVIRONMENT property), one_per_test (suite names).
cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...)
if(NOT EXISTS "${program}")
  add_test("${name}_GL_SUITES_NOT_BUILT" "${name}_GL_SUITES_NOT_BUILT")
  return()
endif()
execute_process(COMMAND ${launcher} "${program}" --gtest_list_tests "--gtest_filter=*GlTest.*:*GlDeathTest.*"
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # The listing again as a test, which fails and shows why, rather than a run that silently
  # lacks these suites.
  add_test("${name}_GL_SUITES_NOT_LISTED" ${launcher} "${program}" --gtest_list_tests "--gtest_filter=*GlTest.*:*GlDeathTest.*")
  return()
endif()

function(qel_add_gl_test test filter cost)
  add_test("${test}" ${launcher} "${program}" "--gtest_filter=${filter}")
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${environment}" COST ${cost})
endfunction()

string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST one_per_test)
      qel_add_gl_test("${suite}.*" "${suite}.*" 10)
    endif()
  elseif(suite IN_LIST one_per_test AND line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)")
    qel_add_gl_test("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}" 100)
  endif()
endforeach()
