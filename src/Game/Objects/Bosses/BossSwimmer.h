#pragma once
// The race against the bad swimmer. The first trigger starts it: the swimmer follows its path of
// vertices in BossSwimmerThreeStarTime while the avatar races it to the finish trigger, the
// swimmer's next trigger. An avatar that finishes while the swimmer still races wins: the swimmer
// coasts to rest, gives in and joins as the swimmer helper, and the level ends with its animation.
// A swimmer that arrives first opens the in-game menu in its escaped-swimmer form. The player's
// time rates the level.

#include "src/Common/ObjectKeys/BossSwimmerKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/Objects/Props/VertexPath.h"
#include "src/Game/SerializableClass.h"
#include "src/Game/StatisticsHooks.h"

#include <memory>
#include <string>

namespace Qel {
class Graphic;
}

class BossSwimmer : public SerializableClass<BossSwimmer, GameObject>, public SwimmerRaceHooks {
public:
    static constexpr std::string_view ClassName = "BossSwimmer";
    static void Register();

    enum State : int32_t { Waiting = 0, Racing = 1, Coasting = 2, Over = 3 };

    BossSwimmer();
    ~BossSwimmer() override;

    // Level-file property: the Name of the first vertex of the path.
    const std::string& GetPathVertex() const { return m_pathVertex; }
    void SetPathVertex(const std::string& name) { m_pathVertex = name; }

    int32_t GetSwimmerState() const { return m_state; }
    float GetHeading() const { return m_heading; }
    float GetRaceClock() const { return m_raceClock; }
    float GetPlayerTime() const { return m_playerTime; }
    const Qel::Vector2& GetCoastVelocity() const { return m_coastVelocity; }
    bool IsPlayerFinished() const { return m_playerFinished; }
    bool HasPlayerWon() const { return m_playerWon; }
    const VertexPath& GetPath() const { return m_path; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }

    // 0 until the player has finished; a win rates 4 below BossSwimmerFourStarTime, else 3; a
    // loss 2 below BossSwimmerTwoStarTime, else 1.
    int GetRating() const override;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    // The start in the waiting state, the finish line after it.
    void Trigger(GameObject* trigger) override;
    void ForgetObject(GameObject* object) override;

private:
    // The swimmer's distance along the path after the seconds of racing.
    float DistanceAt(float seconds) const;
    void Race(float dt);
    void Coast(float dt);

    std::unique_ptr<Qel::Graphic> m_scene;
    int32_t m_state = Waiting;
    float m_heading = 0.0f;
    float m_raceClock = 0.0f;
    float m_playerTime = 0.0f;
    Qel::Vector2 m_coastVelocity{0.0f, 0.0f};
    bool m_playerFinished = false;
    bool m_playerWon = false;
    std::string m_pathVertex = BossSwimmerKeys::PathVertex;
    VertexPath m_path;
    // A restored path lost a vertex: it is resolved again from the level at the next update.
    bool m_rebuildPath = false;
    bool m_timeWarned = false;
};
