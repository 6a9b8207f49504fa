#pragma once
// The base of the power-ups the avatar eats: plants that grow fruit again and again, and single
// fruits. While the avatar has a strong Scout, a power-up out of view shows its icon at the edge
// of the view.

#include "src/Game/GameObject.h"
#include "src/Game/SerializableClass.h"

#include <memory>
#include <string>

namespace Qel {
class Graphic;
}

// The five power-ups.
enum class PowerUpKind : int32_t { SpeedBurst, SuperGlow, PyraBlast, Fortune, Sticky };

// The item scene of a kind's plant ("SpeedBurst"); its fruit's adds "Fruit".
const char* GetPowerUpSceneName(PowerUpKind kind);
// The effect shown at the edge of the view ("SpeedBurstIcon").
std::string GetPowerUpIconName(PowerUpKind kind);
// What eating the kind's fruit does, for the avatar; the sticky area goes where the fruit was.
void ApplyPowerUp(PowerUpKind kind, Avatar& avatar, const Qel::Vector2& fruitPosition);

class PowerUpIconObject : public AbstractSerializableClass<PowerUpIconObject, GameObject> {
public:
    static constexpr std::string_view ClassName = "PowerUpIconObject";

    // Out of view closer than this to the edge, the icon fades out.
    static constexpr float IconFadeDistance = 0.3f;

    explicit PowerUpIconObject(PowerUpKind kind);
    ~PowerUpIconObject() override;

    PowerUpKind GetKind() const { return m_kind; }
    std::string GetIconName() const { return GetPowerUpIconName(m_kind); }
    // The point of the power-up that is left to eat; false when none is.
    virtual bool GetIconPosition(Qel::Vector2& position) const = 0;
    // The fruit was eaten.
    virtual void ApplyEffect(Avatar& avatar) = 0;

    bool IsShowingIcon() const { return m_showIcon; }
    Qel::Graphic* GetIcon() const { return m_icon.get(); }

    void Fields(StateIo& io);

    // Takes the avatar's helpers as they are.
    void Spawn() override;
    void QueueRender(RenderQueue& renderQueue, LightQueue& lightQueue, const Qel::Aabb2& view) override;
    void OnHelpersChanged(Avatar* avatar) override;

private:
    PowerUpKind m_kind;
    std::unique_ptr<Qel::Graphic> m_icon;
    bool m_showIcon = false;
};
