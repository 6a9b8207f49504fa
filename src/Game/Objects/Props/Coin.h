#pragma once
// The pickup of a level: a coin that the level places or that a converted creature drops. The
// avatar takes it by touching it (its reach is its ring of friends), and so does a Swimmer
// helper strong enough for its size. A taken coin pays coins and score, flies to the HUD's coin
// counter and fires its trigger actions. While the avatar has a Swimmer, a coin out of view shows
// a glowing marker at the edge of the view.

#include "src/Common/ObjectKeys/CoinKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"
#include "src/Game/StatisticsHooks.h"

#include <memory>

namespace Qel {
class Graphic;
}

class Coin : public SerializableClass<Coin, GameObject>, public CoinHooks {
public:
    static constexpr std::string_view ClassName = "Coin";
    static void Register();

    // The sizes of the per-size tuning lists: small, medium, large.
    static constexpr int SizeCount = 3;
    // A Swimmer's reach when it takes a coin.
    static constexpr float SwimmerReach = 0.25f;

    // The item "Coin", standing; a dropped coin jumps out instead.
    explicit Coin(bool dropped = false);
    ~Coin() override;

    // Level-file properties.
    // A size out of 0..2 is clamped, with a warning.
    CoinSize GetSize() const { return m_size; }
    void SetSize(CoinSize size);
    bool GetIgnoredBySwimmer() const { return m_ignoredBySwimmer; }
    void SetIgnoredBySwimmer(bool ignored) { m_ignoredBySwimmer = ignored; }

    // The coin's radius in world units.
    float GetScale() const;
    // Takes the coin for a collector at the point with that reach, when it lies within reach.
    void TryCollect(const Qel::Vector2& collector, float reach);
    // Whether a Swimmer of that upgrade level goes for this coin: level 0 takes large coins, 1
    // medium ones too, 2 and above every size; never a taken, inactive or ignoring coin.
    bool AcceptsSwimmer(int upgradeLevel) const;

    const Qel::Vector2& GetVelocity() const { return m_velocity; }
    void SetVelocity(const Qel::Vector2& velocity) { m_velocity = velocity; }
    bool IsShowingMarker() const { return m_showMarker; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    Qel::Graphic* GetMarker() const { return m_marker.get(); }

    // Coin hooks.
    int GetCoinSize() const override { return static_cast<int>(m_size); }
    bool IsInSecretArea() const override { return m_inSecretArea; }
    bool IsTaken() const override { return m_taken; }

    void Fields(StateIo& io);
    // A coin saved while taken plays "Take" again and so goes once it has run.
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;
    // A coin named in a Target list waits hidden until it is triggered.
    void BecomeTriggerTarget(GameObject* trigger) override;
    void Trigger(GameObject* trigger) override;
    void OnHelpersChanged(Avatar* avatar) override;

private:
    // The off-screen marker at the edge of the view.
    void QueueMarker(RenderQueue& renderQueue, const Qel::Aabb2& view);

    CoinSize m_size = CoinKeys::Size;
    bool m_ignoredBySwimmer = CoinKeys::IgnoredBySwimmer;

    std::unique_ptr<Qel::Graphic> m_scene;
    std::unique_ptr<Qel::Graphic> m_marker;
    Qel::Vector2 m_velocity;
    bool m_taken = false;
    bool m_inSecretArea = false;
    bool m_showMarker = false;
};

// A dropped coin of the size at the point, added to the level; launched, it jumps away from a
// wall nearby, else along the angle in degrees (a negative angle: any direction).
Coin* SpawnCoin(float x, float y, int size, Level& level, bool launch, float angle);
