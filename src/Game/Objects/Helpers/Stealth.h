#pragma once
// The helper that hides the avatar: once the avatar has kept quiet for a while (no boost start,
// hit, shock or wall bounce) with an enemy close by, it turns invisible and the avatar is hidden
// from the creatures for a time; any such event ends the hiding and restarts the quiet time.

#include "src/Game/Objects/Helpers/Helper.h"

class Stealth : public SerializableClass<Stealth, Helper> {
public:
    static constexpr std::string_view ClassName = "Stealth";
    static constexpr int Kind = 4;
    // Seconds of hiding left from which the helper warns that it is about to end.
    static constexpr float WarningTime = 2.0f;

    Stealth();

    bool IsActive() const { return m_active; }
    float GetActiveTimer() const { return m_activeTimer; }

    int GetHelperKind() const override { return Kind; }
    bool IsIdle() const override { return !m_active; }
    void PlayEmotion(bool cycle) override;
    void Update(float dt) override;
    void Fields(StateIo& io);
    void StateLoaded() override;

private:
    // Some enemy of the level closer than the detect radius to the avatar (to the helper when
    // the level has none).
    bool IsEnemyNear() const;

    bool m_active = false;
    float m_activeTimer = 0.0f;
};
