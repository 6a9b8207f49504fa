# The batch check (cmake/QelBatchNames.cmake) on two small files compiled together: it names each
# name both declare in the same namespace, with the files and lines, and nothing else (not what a
# raw string holds, a forward declaration, a member, a function of a named namespace, the same
# alias again).
#   cmake -DSCRIPT=<checkout>/cmake/QelBatchNames.cmake -DWORK=<scratch folder> -P BatchNames.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

file(WRITE ${WORK}/first.cpp [==[
#include "first.h"

using Qel::Vector2;

namespace {

struct Key {
    int frame;
};

// Nothing in a raw string is read.
const char* const kScene = R"scene(
namespace {
int Hidden()
)scene";

int Count(int value)
{
    return value;
}

class Fixture : public ::testing::Test {
public:
    void SetUp() override;
};

constexpr int kShared = 1;

template <class T>
T Twice(T value)
{
    return value + value;
}

} // namespace

void Fixture::SetUp() {}

namespace Tools {

int Overloaded(int value);
struct Tool {
    int size;
};

} // namespace Tools

static int Helper()
{
    return 1;
}

TEST(FirstTest, Runs)
{
    EXPECT_EQ(Count(1), 1);
}

using Text = std::string;
using Number = int;
]==])

file(WRITE ${WORK}/second.cpp [==[
#include "second.h"

namespace {

int Key(const char* name)
{
    return name ? 1 : 0;
}

int Count(const std::string& text)
{
    return int(text.size());
}

class Fixture;

int Hidden()
{
    return 2;
}

} // namespace

namespace Tools {

int Overloaded(const char* text);
struct Tool {
    int count;
};

} // namespace Tools

static int Helper(int value)
{
    return value;
}

int Twice(int value)
{
    return 2 * value;
}

namespace Other {
namespace {
constexpr int kShared = 2;
}
} // namespace Other

TEST(SecondTest, Runs)
{
    EXPECT_EQ(Count("a"), 1);
}

// The same alias again declares nothing new; another meaning of it does.
using Text = std::string;
using Number = long;
]==])

file(WRITE ${WORK}/third.cpp [==[
namespace {

int Third()
{
    return 3;
}

} // namespace
]==])

function(run_check batch stamp out_result out_clashes)
  file(WRITE ${WORK}/${batch} "")
  foreach(file IN LISTS ARGN)
    file(APPEND ${WORK}/${batch} "#include \"${file}\"\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DBATCH=${WORK}/${batch} -DSOURCE_DIR=${WORK} -DSTAMP=${WORK}/${stamp}
                          -P ${SCRIPT}
                  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  string(REGEX MATCHALL "\n +\"[^\n]*" clashes "${errors}")
  list(TRANSFORM clashes REPLACE "^\n +" "")
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_clashes} "${clashes}" PARENT_SCOPE)
endfunction()

run_check(clashing.cpp clashing.names result clashes first.cpp second.cpp)
set(expected
    "\"{anonymous}::Key\" in first.cpp:7 and second.cpp:5"
    "\"{anonymous}::Count\" in first.cpp:17 and second.cpp:10"
    "\"Tools::Tool\" in first.cpp:42 and second.cpp:27"
    "\"Helper\" in first.cpp:48 and second.cpp:33"
    "\"Number\" in first.cpp:59 and second.cpp:56")
if(result EQUAL 0 OR EXISTS ${WORK}/clashing.names)
  message(FATAL_ERROR "the clashing batch passed")
endif()
if(NOT clashes STREQUAL expected)
  list(JOIN clashes "\n  " found)
  list(JOIN expected "\n  " wanted)
  message(FATAL_ERROR "the clashes found:\n  ${found}\nnot the clashes expected:\n  ${wanted}")
endif()

run_check(clean.cpp clean.names result clashes first.cpp third.cpp)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/clean.names OR clashes)
  message(FATAL_ERROR "a batch without clashes failed (${result}): ${clashes}")
endif()
