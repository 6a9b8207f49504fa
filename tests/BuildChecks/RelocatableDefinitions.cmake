# Fails when a compiler command of the build defines a macro that holds the checkout's or the build
# folder's own path: such an object misses the compiler cache in every other clone.
#   cmake -DCOMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<checkout> -DBINARY_DIR=<build> -P ...
# The fuzz targets are the exception: they are started from anywhere, given their inputs' folders
# relative to where they start, so they are told their data folders whole (and their few small
# files miss the cache in a new clone).
file(STRINGS ${COMMANDS} commands REGEX "\"command\":")
list(FILTER commands EXCLUDE REGEX " -o tests/fuzz/")
set(found)
foreach(dir IN ITEMS ${SOURCE_DIR} ${BINARY_DIR})
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${dir}")
  string(REGEX MATCHALL "-D[A-Za-z0-9_]+=[^ ]*${pattern}[^ ]*" matches "${commands}")
  list(APPEND found ${matches})
endforeach()
list(REMOVE_DUPLICATES found)
if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "Macro definitions that hold the build's own paths:\n  ${shown}")
endif()
string(LENGTH "${commands}" length)
if(length LESS 1000)
  message(FATAL_ERROR "${COMMANDS} holds no compiler commands")
endif()
