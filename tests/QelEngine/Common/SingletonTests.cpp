/*
 * Checks lazy singletons: one object per type, an interface served by its implementation, and the
 * assertions that stop use at the wrong time. The probe types each provoke one situation, and the
 * fatal cases run in child processes, so the instances made there never reach the other tests.
 */
#include "QelEngine/Common/CoreUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Probe {

struct Counted {
    Counted() { ++constructions; }
    static inline int constructions = 0;
};

// Its constructor asks for its own singleton, so the first access re-enters while the object is
// still being built.
struct Greedy {
    Greedy() { Qel::Singleton<Greedy>::Instance(); }
};

struct Lingering {
    int value = 5;
};

class Service {
public:
    virtual ~Service() = default;
    virtual int Answer() const = 0;
};

// The protected constructor and destructor keep outside code from creating one directly; a derived
// class still can.
class ServiceImpl : public Service {
public:
    int Answer() const override { return 42; }

protected:
    ServiceImpl() = default;
    ~ServiceImpl() override = default;
};

} // namespace Probe

TEST(Singleton, ConstructsOnceAndReturnsTheSameObject)
{
    auto& a = Qel::Singleton<Probe::Counted>::Instance();
    auto& b = Qel::Singleton<Probe::Counted>::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(Probe::Counted::constructions, 1);
}

TEST(Singleton, SubSystemSingletonBuildsTheImplementation)
{
    using S = Qel::SubSystemSingleton<Probe::Service, Probe::ServiceImpl>;
    // Must come before the first Instance() call, which creates the object.
    EXPECT_EQ(S::InstanceIfExists(), nullptr);
    EXPECT_EQ(S::Instance().Answer(), 42);
    EXPECT_EQ(S::InstanceIfExists(), &S::Instance());
}

TEST(Singleton, NameFollowsTheRegistryRule)
{
    EXPECT_EQ(Qel::Detail::TypeName<Probe::Counted>(), "Probe::Counted");
}

TEST(SingletonDeathTest, UseDuringConstruction)
{
    // The pattern includes the assertion's line number, so moving that code in CoreUtils.h means
    // updating it here and in the tests below.
    EXPECT_EXIT(Qel::Singleton<Probe::Greedy>::Instance(), testing::ExitedWithCode(1),
                "^Assertion failed in file \"QelEngine/Common/CoreUtils.h\", line 257:\n  Trying to access "
                "Probe::Greedy singleton during its construction\n");
}

TEST(SingletonDeathTest, ConstructedTwice)
{
    EXPECT_EXIT(
        {
            Qel::Singleton<Probe::Lingering>::Instance();
            Qel::Singleton<Probe::Lingering>::CreateInstance();
        },
        testing::ExitedWithCode(1),
        "line 255:\n  Probe::Lingering is a singleton, so it can not be constructed twice\n");
}

TEST(SingletonDeathTest, UseAfterDestruction)
{
    // The child asks to exit with 0, so the expected 1 shows that the handler's access failed.
    EXPECT_EXIT(
        {
            // Registered before the singleton exists, so it runs after the singleton was destroyed.
            std::atexit([] { Qel::Singleton<Probe::Lingering>::Instance(); });
            Qel::Singleton<Probe::Lingering>::Instance();
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "line 253:\n  Trying to access Probe::Lingering singleton but it was already destructed\n");
}
