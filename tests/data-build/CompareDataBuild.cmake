# Makes the demo data a second time, from scratch, into a folder of its own and checks that every
# file it makes has the same bytes as the one the build made in the game's folder.
#
#   cmake -DBINARY_DIR=<build folder> -DAGAIN=<second output> -DWORK=<second work folder>
#         -DGAME=<game folder> -P CompareDataBuild.cmake

file(REMOVE_RECURSE ${AGAIN} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target PelamiraDataAgain
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "The second data build failed:\n${log}")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${AGAIN} ${AGAIN}/*)
list(LENGTH files count)
if(count LESS 50)
  message(FATAL_ERROR "The second data build made only ${count} files")
endif()
set(different)
foreach(file IN LISTS files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${AGAIN}/${file} ${GAME}/${file} RESULT_VARIABLE changed)
  if(changed)
    list(APPEND different ${file})
  endif()
endforeach()
if(different)
  list(JOIN different "\n  " list)
  message(FATAL_ERROR "The data build is not reproducible; these files differ:\n  ${list}")
endif()
message(STATUS "${count} files made twice, byte for byte the same")
