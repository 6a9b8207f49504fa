#pragma once
// A plant of five bones that sways by itself. When the avatar comes near it raises its needles:
// a lone avatar that swims into it is stung as by an enemy, while an avatar carrying friends is
// pushed back and the plant swings aside, its needles down for a while. Now and then a needled
// plant lashes at a lone avatar lingering close by.

#include "src/Common/ObjectKeys/TentacleKeys.h"
#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <array>
#include <memory>
#include <string>

namespace Qel {
class Actor;
class Bone;
class Graphic;
} // namespace Qel

class Tentacle : public SerializableClass<Tentacle, GameObject> {
public:
    static constexpr std::string_view ClassName = "Tentacle";
    static void Register();

    static constexpr int BoneCount = 5;
    // The reach of each bone's tip, Bone1 to Bone5, per unit of Scale.
    static constexpr std::array<float, BoneCount> BoneReach{0.4f, 0.35f, 0.3f, 0.25f, 0.2f};
    static constexpr float HitInterval = 0.3f;
    static constexpr float NeedlePause = 3.0f;

    Tentacle();
    ~Tentacle() override;

    // Level-file properties.
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    float GetRotation() const { return m_rotation; }
    void SetRotation(float degrees) { m_rotation = degrees; }
    // Scales the authored sway around each bone's first key; negative mirrors the swing sides.
    float GetAmplitude() const { return m_amplitude; }
    void SetAmplitude(float amplitude) { m_amplitude = amplitude; }

    // The bones "Bone1" to "Bone5" anywhere below the scene; a missing one, or one that is no
    // bone, is fatal ("Object not found: ").
    static std::array<Qel::Bone*, BoneCount> FindBones(const Qel::Actor& scene);

    bool IsAlert() const { return m_alert; }
    bool AreNeedlesShown() const { return m_needlesShown; }
    float GetHitCooldown() const { return m_hitCooldown; }
    float GetSwingTimer() const { return m_swingTimer; }
    float GetNeedleTimer() const { return m_needleTimer; }
    float GetTimeScale() const { return m_timeScale; }
    Qel::Graphic* GetScene() const { return m_scene.get(); }
    Qel::Bone* GetBone(int index) const { return m_bones[size_t(index)]; }
    // The marker of the last swing, empty before the first.
    const std::string& GetLastSwing() const { return m_lastSwing; }
    // Where bone i (0..4) starts and ends in the world, as the scene's last update posed it.
    Qel::Vector2 GetBoneBase(int index) const;
    Qel::Vector2 GetBoneTip(int index) const;

    void Fields(StateIo& io);
    void StateLoaded() override;

    void Spawn() override;
    void Update(float dt) override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void DebugDraw() override;

private:
    void ApplyAmplitude();
    // Swings to "SwingLeft" when left is true (a negative amplitude swaps the sides).
    void Swing(bool left);
    void ShowNeedles(bool shown);
    void TouchBones(Avatar& avatar);

    float m_scale = TentacleKeys::Scale;
    float m_rotation = TentacleKeys::Rotation;
    float m_amplitude = TentacleKeys::Amplitude;

    std::unique_ptr<Qel::Graphic> m_scene;
    std::array<Qel::Bone*, BoneCount> m_bones{};
    // Stands at the stinging bone's tip when the avatar is hit, so the knock-back comes from there.
    std::unique_ptr<GameObject> m_sting;
    std::string m_lastSwing;
    float m_timeScale = 1.0f;
    float m_hitCooldown = 0.0f;
    float m_swingTimer = 0.0f;
    float m_needleTimer = 0.0f;
    bool m_alert = false;
    bool m_needlesShown = false;
    // The scene's frame read from a checkpoint, set once loading is over.
    int32_t m_loadedFrame = 0;
};
