#pragma once
// One kind of particle, a child of an emitter: its texture frames with their frame animation, and
// the multipliers (scale, speed, spin, forces, colour ...) that its animators may change over a
// particle's life. The emitter asks for the state once per particle per frame, so the animators
// are turned into a table of snapshots once and the table is interpolated.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qel {

class ManagedTexture;

// The animatable values of a template at one time of its own timeline.
struct ParticleTemplateState {
    int32_t time = 0; // milliseconds
    float scale = 1.0f;
    float aspectRatio = 1.0f;
    float velocity = 1.0f;
    float spin = 1.0f;
    float angularVelocity = 1.0f;
    float gravityAmount = 1.0f;
    float windAmount = 1.0f;
    float magnetAmount = 1.0f;
    Color color{0xFFFFFFFFu};
    int32_t firstFrame = 1;
    int32_t lastFrame = 1;
    float animationFps = 20.0f;
    bool loopedAnimation = true;
};

// The multipliers and the colour blended by t; the frame animation is a's; the time is 0.
ParticleTemplateState LerpParticleTemplateState(const ParticleTemplateState& a, const ParticleTemplateState& b,
                                                float t);

class ParticleTemplate : public AnimableClass<ParticleTemplate, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::ParticleTemplate";
    static void Register();

    // One texture frame: the texture manager's key and the region of the texture it shows.
    struct Frame {
        std::string key;
        Aabb2 region{0.0f, 0.0f, 1.0f, 1.0f};
    };

    ParticleTemplate();
    // Releases the held textures; particles of the emitter that used this template go with it.
    ~ParticleTemplate() override;

    const std::string& GetTexturePath() const { return m_texturePath; }
    // Frames count from 1; a last frame below the first plays backwards.
    int GetFirstFrame() const { return m_current.firstFrame; }
    int GetLastFrame() const { return m_current.lastFrame; }
    bool GetLoopedAnimation() const { return m_current.loopedAnimation; }
    float GetAnimationFps() const { return m_current.animationFps; }
    float GetScale() const { return m_current.scale; }
    float GetAspectRatio() const { return m_current.aspectRatio; }
    float GetVelocity() const { return m_current.velocity; }
    float GetWindAmount() const { return m_current.windAmount; }
    float GetGravityAmount() const { return m_current.gravityAmount; }
    float GetMagnetAmount() const { return m_current.magnetAmount; }
    float GetSpin() const { return m_current.spin; }
    float GetAngularVelocity() const { return m_current.angularVelocity; }
    Color GetColor() const { return m_current.color; }

    // A changed value makes the next state lookup rebuild the snapshots (and, for the path, the
    // frames). Values set again unchanged rebuild nothing: the emitter's timeline may apply the
    // template's animators every frame.
    void SetTexturePath(const std::string& path);
    void SetFirstFrame(int frame);
    void SetLastFrame(int frame);
    void SetLoopedAnimation(bool looped);
    void SetAnimationFps(float fps);
    void SetScale(float scale);
    void SetAspectRatio(float ratio);
    void SetVelocity(float velocity);
    void SetWindAmount(float amount);
    void SetGravityAmount(float amount);
    void SetMagnetAmount(float amount);
    void SetSpin(float spin);
    void SetAngularVelocity(float velocity);
    void SetColor(Color color);

    // The current property values (time: that of the last snapshot taken).
    const ParticleTemplateState& GetCurrentState() const { return m_current; }
    // The state at a fraction (age / life) of a particle's life: the snapshots of the animators'
    // key times interpolated at that fraction of the last key time; before the first key time the
    // first snapshot, from the last on the last. Without animator keys, the current values.
    ParticleTemplateState SampleState(float fraction);
    // Rebuilds the snapshots and the frames now.
    void BuildStates();
    const std::vector<ParticleTemplateState>& GetStates() const { return m_states; }

    // TexturePath split at ';', each piece with its region; a single path whose name ends in two
    // digits counts on through the numbered files that exist (Spark01, Spark02 ... up to 99).
    const std::vector<Frame>& GetFrames() const;
    // The textures of the frames, held from AcquireResources to ReleaseResources; empty otherwise.
    const std::vector<ManagedTexture*>& GetFrameTextures() const { return m_frameTextures; }
    // The regions of those frames, as they were when the textures were taken.
    const std::vector<Aabb2>& GetFrameRegions() const { return m_frameRegions; }

    // Loads each frame's texture into the texture manager's cache; true as soon as one is missing
    // (the stub texture).
    bool PreloadResources() const;

    void SetParent(Actor* parent) override;
    void AcquireResources() override;
    void ReleaseResources() override;
    void UpdatePaths() override;
    bool IsResourceMissing() const override { return PreloadResources(); }

private:
    template <class T>
    void Change(T& field, T value)
    {
        if (field != value) {
            field = value;
            m_statesBuilt = false;
        }
    }
    void BuildFrames() const;
    void ReleaseFrameTextures();

    ParticleTemplateState m_current;
    std::vector<ParticleTemplateState> m_states; // ascending time
    bool m_statesBuilt = false;
    // The frames depend on the path alone; probing numbered files is not repeated for every
    // change of a multiplier.
    mutable bool m_framesBuilt = false;
    std::vector<ManagedTexture*> m_frameTextures;
    std::vector<Aabb2> m_frameRegions;
    mutable std::vector<Frame> m_frames;
    std::string m_texturePath;
};

} // namespace Qel
