# Each layer's sources are the .cpp files under its folders, so adding a file needs no edit here.
function(qel_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Most of a file's compile time goes to what it includes (the standard library, the engine's and
# the game's headers, the test framework) and to the templates it instantiates from them, which
# every file compiled alone parses and generates again: eight neighbouring test files compiled as
# one take a fifth of their time compiled one by one, eight engine files under half. So the test
# programs, the engine, the game's libraries and the editor compile their files in batches of
# QEL_BATCH (1: one by one), each batch a generated file that includes its files in order, by their
# path in the checkout as files include headers (a new clone's batches hit the compiler cache).
# Files in one batch share one translation unit: a file's own names stay in its anonymous namespace
# (or a namespace of its own) and must not clash with those of any other file of its target, as a
# file added moves the boundaries; a function of its own must not overload one that later files
# call; and what it declares at file scope with "using" reaches the files after it.
# Before a batch compiles, QelBatchNames.cmake reads its files and stops the build, naming the
# files, the lines and the name, where two of them declare the same name in the same namespace:
# the compiler would point at a file that did nothing wrong, or take one file's overload for
# another's without a word.
set(QEL_BATCH 8 CACHE STRING "Files of the test programs, the engine, the game and the editor compiled together as one (1: each on its own)")
set(QEL_BATCH_NAMES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QelBatchNames.cmake)

# qel_batch_sources(<out> <name> <sources>... [ALONE <sources>...]): the batch files of the sources,
# in their order; a source named after ALONE (one with compile options of its own) is compiled by
# itself, in its place.
function(qel_batch_sources out name)
  cmake_parse_arguments(B "" "" "ALONE" ${ARGN})
  if(QEL_BATCH LESS_EQUAL 1)
    set(${out} ${B_UNPARSED_ARGUMENTS} PARENT_SCOPE)
    return()
  endif()
  set(result)
  set(batches)
  set(checks)
  set(content "")
  set(members)
  set(count 0)
  set(index 0)
  # The batch gathered so far, written and put in place, its names checked before it compiles.
  macro(qel_flush_batch)
    if(count GREATER 0)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/batches/${name}_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
      list(APPEND result ${batch})
      list(APPEND batches ${batch})
      add_custom_command(
        OUTPUT ${batch}.names
        COMMAND ${CMAKE_COMMAND} -DBATCH=${batch} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTAMP=${batch}.names
                -P ${QEL_BATCH_NAMES_SCRIPT}
        DEPENDS ${batch} ${members} ${QEL_BATCH_NAMES_SCRIPT}
        COMMENT "Checking the names of ${name}_${index}.cpp"
        VERBATIM)
      set_source_files_properties(${batch} PROPERTIES OBJECT_DEPENDS ${batch}.names)
      list(APPEND checks ${batch}.names)
      math(EXPR index "${index} + 1")
      set(content "")
      set(members)
      set(count 0)
    endif()
  endmacro()
  foreach(source IN LISTS B_UNPARSED_ARGUMENTS)
    if(source IN_LIST B_ALONE)
      qel_flush_batch()
      list(APPEND result ${source})
    else()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
      string(APPEND content "#include \"${relative}\"\n")
      list(APPEND members ${source})
      math(EXPR count "${count} + 1")
      if(count EQUAL QEL_BATCH)
        qel_flush_batch()
      endif()
    endif()
  endforeach()
  qel_flush_batch()
  # The checks' commands belong to a target of their own; each batch's object waits for its check.
  add_custom_target(${name}BatchNames DEPENDS ${checks})
  # GCC takes an included file for a header, and a class there deriving from a type of the file's
  # anonymous namespace (a test of a fixture) for one that every file including the header would
  # define apart. Each file is included by one batch only.
  set_source_files_properties(${batches} PROPERTIES
                              COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
  set(${out} ${result} PARENT_SCOPE)
endfunction()
