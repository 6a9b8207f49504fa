#pragma once
// The audio actor of a game object's scene: while its sound plays, its volume and pan follow
// where the object is heard from, relative to the level's camera. Without an owner it is a plain
// audio actor. The scene libraries turn every audio actor of their scenes into one of these.

#include "src/Common/SoundPlacement.h"

#include "QelEngine/Common/Audio.h"

class PositionalAudio : public Qel::RTTIClass<PositionalAudio, Qel::Audio> {
public:
    static constexpr std::string_view ClassName = "PositionalAudio";

    PositionalAudio() = default;

    // Not owned; the owner unbinds itself before it goes away.
    SoundPlacement* GetOwner() const { return m_owner; }
    void SetOwner(SoundPlacement* owner) { m_owner = owner; }
    // What the owner gave last.
    float GetVolumeFactor() const { return m_volumeFactor; }
    float GetOwnerPan() const { return m_ownerPan; }

    // Follows the owner while the sound plays, then updates as an actor.
    void Update(int32_t timeMs) override;
    // With refreshPan, asks the owner again and sends volume and pan; without, sends the volume.
    void ApplyVolumeAndPan(int refreshPan) override;

private:
    SoundPlacement* m_owner = nullptr;
    float m_volumeFactor = 1.0f;
    float m_ownerPan = 0.0f;
    // The channel the owner's placement was last sent to: a new sound takes it at once.
    uint32_t m_placedChannel = 0;
};
