# Included by CTest, not by CMake: adds one test for every suite of a test program whose name ends
# in "GlTest" or "GlDeathTest", named "<suite>.*", which runs the whole suite in one process. The
# suites are listed by the program itself each time CTest starts, so a new one joins by its name.
#
# Set by the file that includes this one: program (the test program's path), name (its target
# name), environment (the tests' ENVIRONMENT property).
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
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\.")
    add_test("${CMAKE_MATCH_1}.*" ${launcher} "${program}" "--gtest_filter=${CMAKE_MATCH_1}.*")
    set_tests_properties("${CMAKE_MATCH_1}.*" PROPERTIES ENVIRONMENT "${environment}")
  endif()
endforeach()
