#pragma once
// An area that triggers when the avatar enters it; its size is in game units.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/AreaTriggerKeys.h"

class AreaTrigger : public Qel::RTTIClass<AreaTrigger, GameObject> {
public:
    static constexpr std::string_view ClassName = "AreaTrigger";
    static void Register();

    AreaTrigger();

    bool GetEnabled() const { return m_enabled; }
    // A disabled trigger shows orange.
    void SetEnabled(bool value);
    const Qel::Vector2& GetSize() const { return m_size; }
    // The visual covers the area.
    void SetSize(const Qel::Vector2& value);
    int GetSecretAreaScore() const { return m_secretAreaScore; }
    void SetSecretAreaScore(int value) { m_secretAreaScore = value; }

private:
    bool m_enabled;
    Qel::Vector2 m_size;
    int m_secretAreaScore;
};
