#pragma once
// A helper kind for tests until the game's kinds exist: the helpers' base with a kind number, a
// scene from the test libraries ("Stem", which has an "Idle" marker), an idle flag a test sets and
// a count of the emotions it was asked to play.
//
// HelperClassScope registers it under a kind's class name ("Swimmer", "Scout", ...) for the
// scope's lifetime, so that the level's helper services make it, unless the game has that class.

#include "src/Game/Objects/Helpers/Helper.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"

#include <memory>
#include <string>

namespace GameTest {

class TestHelper : public SerializableClass<TestHelper, Helper> {
public:
    static constexpr std::string_view ClassName = "GameTest::TestHelper";

    TestHelper() : SerializableClass("Stem") {}

    int32_t kind = 1;
    bool idle = false;
    int emotions = 0;

    void Fields(StateIo& io) { io.Field(kind); }
    int GetHelperKind() const override { return kind; }
    bool IsIdle() const override { return idle; }
    void PlayEmotion(bool /*cycle*/) override
    {
        ++emotions;
        PlayEmotionMarker("Idle", 1.0f);
    }
    // For the steering tests.
    using Helper::m_maxSpeed;
};

QEL_REGISTER_CLASS(TestHelper);

// The test helper registered as a kind's class while the scope lives; nothing when the game has
// the class (then it is the game's).
class HelperClassScope {
public:
    HelperClassScope(const std::string& className, int kind)
    {
        if (Qel::ClassRegistry::Instance().FindClass(className))
            return;
        m_info = std::make_unique<Qel::ClassInfo>(className, &Helper::StaticClassInfo(), Factory(kind), nullptr,
                                                  false);
    }
    bool IsTestKind() const { return m_info != nullptr; }

private:
    static Qel::ClassInfo::Factory Factory(int kind)
    {
        switch (kind) {
        case 0: return [] { return static_cast<Qel::Object*>(Make(0)); };
        case 1: return [] { return static_cast<Qel::Object*>(Make(1)); };
        case 2: return [] { return static_cast<Qel::Object*>(Make(2)); };
        case 3: return [] { return static_cast<Qel::Object*>(Make(3)); };
        case 4: return [] { return static_cast<Qel::Object*>(Make(4)); };
        case 6: return [] { return static_cast<Qel::Object*>(Make(6)); };
        default: return [] { return static_cast<Qel::Object*>(Make(7)); };
        }
    }
    static TestHelper* Make(int kind)
    {
        auto* helper = new TestHelper;
        helper->kind = kind;
        return helper;
    }

    std::unique_ptr<Qel::ClassInfo> m_info;
};

} // namespace GameTest
