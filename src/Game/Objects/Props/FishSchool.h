#pragma once
// A school of fish: ambient life with no effect on play. Its members (fireflies or little fish)
// swarm together by a simple flocking rule, keep clear of walls and scatter from the avatar.

#include "src/Common/ObjectKeys/FishSchoolKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <memory>
#include <vector>

namespace Qel {
class Graphic;
}

class FishSchool : public SerializableClass<FishSchool, GameObject> {
public:
    static constexpr std::string_view ClassName = "FishSchool";
    static void Register();

    // The kinds of member: 0 fireflies, 1 little fish.
    static constexpr int VisualCount = 2;
    // More members than this would cost quadratic time every frame.
    static constexpr int MaxCount = 200;
    static constexpr float MaxSpeed = 2.5f;

    struct Member {
        Qel::Vector2 position{0.0f, 0.0f};
        Qel::Vector2 velocity{0.0f, 0.0f};
        Qel::Vector2 steering{0.0f, 0.0f};
        std::unique_ptr<Qel::Graphic> visual;
    };

    FishSchool();
    ~FishSchool() override;

    // Level-file properties. A negative count is 0 and one above MaxCount is MaxCount, each with
    // a warning; a visual out of 0..1 is refused with a warning.
    int GetCount() const { return m_count; }
    void SetCount(int count);
    FishSchoolVisual GetVisualKind() const { return m_visual; }
    void SetVisualKind(FishSchoolVisual visual);

    const std::vector<Member>& GetMembers() const { return m_members; }
    std::vector<Member>& GetMembers() { return m_members; }
    const Qel::Aabb2& GetBounds() const { return m_bounds; }

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

    void Fields(StateIo& io);

private:
    // Members [from, end) get a new visual at a random frame, with a random scale for fish.
    void CreateVisuals(size_t from);
    void RebuildBounds();

    int m_count = FishSchoolKeys::Count;
    FishSchoolVisual m_visual = FishSchoolKeys::Visual;
    std::vector<Member> m_members;
    Qel::Aabb2 m_bounds;
};
