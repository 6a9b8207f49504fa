/*
 * Turns a template's animators into a time-sorted table of snapshots and its texture path into a
 * list of frames, then answers lookups by a particle's fraction of life. Both tables are built on
 * demand and guarded by separate flags, so changing a multiplier rebuilds the snapshots but does
 * not probe for texture files again. The setters write one current state and clear the flags;
 * snapshot building plays the animators into that same state. Textures are held separately, from
 * acquiring resources to releasing them. Because particles point back at their template, it tells
 * its emitter before it leaves or dies.
 */
#include "QelEngine/Common/ParticleTemplate.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/MathUtils.h"
#include "QelEngine/Common/ParticleEmitter.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <algorithm>

namespace Qel {

ParticleTemplateState LerpParticleTemplateState(const ParticleTemplateState& a, const ParticleTemplateState& b,
                                                float t)
{
    // The copy brings along the first and last frame, the frame rate and the loop flag, which are
    // not blended: they change in a jump when the next key is reached.
    ParticleTemplateState s = a;
    s.time = 0;
    s.scale = LerpFloat(a.scale, b.scale, t);
    s.aspectRatio = LerpFloat(a.aspectRatio, b.aspectRatio, t);
    s.velocity = LerpFloat(a.velocity, b.velocity, t);
    s.spin = LerpFloat(a.spin, b.spin, t);
    s.angularVelocity = LerpFloat(a.angularVelocity, b.angularVelocity, t);
    s.gravityAmount = LerpFloat(a.gravityAmount, b.gravityAmount, t);
    s.windAmount = LerpFloat(a.windAmount, b.windAmount, t);
    s.magnetAmount = LerpFloat(a.magnetAmount, b.magnetAmount, t);
    s.color = LerpColor(a.color, b.color, t);
    return s;
}

void ParticleTemplate::Register()
{
    using T = ParticleTemplate;
    // Registered as a plain property, unlike the animatable ones below, so playing the animators
    // while snapshots are built does not touch the path or the frames.
    AddProperty<T, std::string>("TexturePath", &T::GetTexturePath, &T::SetTexturePath);
    AddAnimatableProperty<T, int>("FirstFrame", &T::GetFirstFrame, &T::SetFirstFrame);
    AddAnimatableProperty<T, int>("LastFrame", &T::GetLastFrame, &T::SetLastFrame);
    AddAnimatableProperty<T, bool>("LoopedAnimation", &T::GetLoopedAnimation, &T::SetLoopedAnimation);
    AddAnimatableProperty<T, float>("AnimationFPS", &T::GetAnimationFps, &T::SetAnimationFps);
    AddAnimatableProperty<T, float>("Scale", &T::GetScale, &T::SetScale);
    AddAnimatableProperty<T, float>("AspectRatio", &T::GetAspectRatio, &T::SetAspectRatio);
    AddAnimatableProperty<T, float>("Velocity", &T::GetVelocity, &T::SetVelocity);
    AddAnimatableProperty<T, float>("WindAmount", &T::GetWindAmount, &T::SetWindAmount);
    AddAnimatableProperty<T, float>("GravityAmount", &T::GetGravityAmount, &T::SetGravityAmount);
    AddAnimatableProperty<T, float>("MagnetAmount", &T::GetMagnetAmount, &T::SetMagnetAmount);
    AddAnimatableProperty<T, float>("Spin", &T::GetSpin, &T::SetSpin);
    AddAnimatableProperty<T, float>("AngularVelocity", &T::GetAngularVelocity, &T::SetAngularVelocity);
    // Once the template's own; now read from old files and dropped.
    AddLegacyAnimatableProperty<T, float>("RandMotionRadius", [](const T&) { return 0.0f; }, [](T&, float) {});
    AddLegacyAnimatableProperty<T, float>("RandMotionSpeed", [](const T&) { return 0.0f; }, [](T&, float) {});
    AddAnimatableProperty<T, Color>("Color", &T::GetColor, &T::SetColor);
    // The descriptor repeats the registered names as text and leaves out the two legacy ones. A
    // property renamed above has to be renamed here too.
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Path", "TexturePath", "Wildcard 'Image files (*.png, *.dds)|*.*;*.png;*.dds'")
            .Property("Int", "FirstFrame", "Group 1")
            .Property("Int", "LastFrame", "Group 1")
            .Property("Bool", "LoopedAnimation", "Group 1")
            .Property("Float", "AnimationFPS", "Group 1")
            .Property("Float", "Scale", "Step 0.01 Group 2")
            .Property("Float", "AspectRatio", "Step 0.01 Group 3")
            .Property("Float", "Velocity", "Step 0.01 Group 4")
            .Property("Float", "WindAmount", "Step 0.01 Group 5")
            .Property("Float", "GravityAmount", "Step 0.01 Group 6")
            .Property("Float", "MagnetAmount", "Step 0.01 Group 7")
            .Property("Float", "Spin", "Step 0.01 Group 8")
            .Property("Float", "AngularVelocity", "Step 0.01 Group 9")
            .Property("Color", "Color", "Group 11")
            .Text();
    });
}

ParticleTemplate::ParticleTemplate() = default;

// Particles keep a bare pointer to their template, so the emitter has to drop them while this
// object still exists.
ParticleTemplate::~ParticleTemplate()
{
    // Removal from the parent runs the actor's SetParent, not this class's: tell the emitter here.
    if (auto* emitter = DynamicCast<ParticleEmitter>(GetParent()))
        emitter->ForgetTemplate(this);
    ReleaseFrameTextures();
}

// Properties ----------------------------------------------------------------------------------

void ParticleTemplate::SetTexturePath(const std::string& path)
{
    if (path == m_texturePath)
        return;
    // Change() is not used here because it clears the snapshot flag alone, and a new path must
    // also invalidate the frames. Textures already held stay as they are until the next
    // AcquireResources.
    m_texturePath = path;
    m_statesBuilt = false;
    m_framesBuilt = false;
}

// The cast makes both arguments the field's own type, as Change deduces a single type from them.
void ParticleTemplate::SetFirstFrame(int frame) { Change(m_current.firstFrame, int32_t(frame)); }
void ParticleTemplate::SetLastFrame(int frame) { Change(m_current.lastFrame, int32_t(frame)); }
// The looped flag is part of the snapshots too: a change must reach them.
void ParticleTemplate::SetLoopedAnimation(bool looped) { Change(m_current.loopedAnimation, looped); }
void ParticleTemplate::SetAnimationFps(float fps) { Change(m_current.animationFps, fps); }
void ParticleTemplate::SetScale(float scale) { Change(m_current.scale, scale); }
void ParticleTemplate::SetAspectRatio(float ratio) { Change(m_current.aspectRatio, ratio); }
void ParticleTemplate::SetVelocity(float velocity) { Change(m_current.velocity, velocity); }
void ParticleTemplate::SetWindAmount(float amount) { Change(m_current.windAmount, amount); }
void ParticleTemplate::SetGravityAmount(float amount) { Change(m_current.gravityAmount, amount); }
void ParticleTemplate::SetMagnetAmount(float amount) { Change(m_current.magnetAmount, amount); }
void ParticleTemplate::SetSpin(float spin) { Change(m_current.spin, spin); }
void ParticleTemplate::SetAngularVelocity(float velocity) { Change(m_current.angularVelocity, velocity); }
// Compares and stores the packed colour value, so an equal colour leaves the snapshots valid.
void ParticleTemplate::SetColor(Color color) { Change(m_current.color.value, color.value); }

// Snapshots -----------------------------------------------------------------------------------

void ParticleTemplate::BuildStates()
{
    // Gathers the key times of all animators. Several animators often have keys at the same time,
    // and SampleState divides by the gap between neighbouring snapshots, so the times must be
    // ascending and free of duplicates.
    std::vector<int32_t> times;
    for (const auto& entry : GetAnimators()) {
        const Animator* animator = entry.item;
        if (!animator)
            continue;
        for (uint32_t k = 0; k < animator->GetKeyCount(); ++k)
            times.push_back(TimeOfFrame(animator->GetKey(k)));
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    m_states.clear();
    BuildFrames();
    for (int32_t time : times) {
        // Plays all animators into m_current, so each snapshot is complete even where only one of
        // them has a key. Values without an animator keep what they were set to. Afterwards
        // m_current is left at the last key time.
        ApplyAnimators(time);
        m_current.time = time;
        m_states.push_back(m_current);
    }
    // Must come last: the setters that the animators go through clear this flag whenever a value
    // changes, and setting it earlier would cause a rebuild at the next lookup.
    m_statesBuilt = true;
}

ParticleTemplateState ParticleTemplate::SampleState(float fraction)
{
    if (!m_statesBuilt)
        BuildStates();
    // With no keys the current values are the answer. With one key m_current still holds that only
    // snapshot, since any later change through a setter clears the flag and forces a rebuild.
    if (m_states.size() <= 1)
        return m_current;
    // The last key time stands for the whole life, however many seconds that is. With keys at 0,
    // 500 and 2000 ms, a fraction of 0.5 gives 1000 ms.
    const int32_t at = TruncateToInt32(float(m_states.back().time) * fraction);
    // Before the first key time the look starts as the first snapshot has it.
    if (at < m_states.front().time)
        return m_states.front();
    const auto next = std::upper_bound(m_states.begin(), m_states.end(), at,
                                       [](int32_t a, const ParticleTemplateState& s) { return a < s.time; });
    if (next == m_states.end())
        return m_states.back();
    // Stepping back is valid because times before the first snapshot have already returned. For
    // 1000 ms between keys at 500 and 2000, t is 500 / 1500, about 0.33; the divisor is above zero
    // as times are distinct.
    const ParticleTemplateState& from = *(next - 1);
    const float t = float(at - from.time) / float(next->time - from.time);
    return LerpParticleTemplateState(from, *next, t);
}

// Frames --------------------------------------------------------------------------------------

const std::vector<ParticleTemplate::Frame>& ParticleTemplate::GetFrames() const
{
    BuildFrames();
    return m_frames;
}

void ParticleTemplate::BuildFrames() const
{
    if (m_framesBuilt)
        return;
    // Set before the work, so a path that yields few or no frames is not parsed again at each
    // call.
    m_framesBuilt = true;
    m_frames.clear();
    for (std::string piece : Split(m_texturePath, ';')) {
        Frame frame;
        ParseTextureRegionSuffix(piece, frame.region);
        frame.key = TextureManager::GetTextureKey(ResolvePath(piece));
        m_frames.push_back(std::move(frame));
    }
    if (m_frames.size() != 1)
        return;
    // A numbered name: count on through the files that exist, 01 to 99.
    std::string key = m_frames[0].key;
    // The digits are looked for at the end of the texture key, not of the path as written. Several
    // listed pieces are taken as they stand, without counting on.
    const size_t n = key.size();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (n < 2 || !digit(key[n - 2]) || !digit(key[n - 1]))
        return;
    TextureManager& textures = TextureManager::Instance();
    for (;;) {
        // Counts up in place on the two characters: 08 becomes 09, 09 becomes 10, and 99 ends the
        // loop.
        if (key[n - 1] < '9') {
            ++key[n - 1];
        } else if (key[n - 2] < '9') {
            ++key[n - 2];
            key[n - 1] = '0';
        } else {
            break;
        }
        // Existence is tested by loading: a missing file comes back as the stub texture. The
        // reference is given back at once, and the first gap in the numbering ends the sequence.
        ManagedTexture* texture = textures.GetTexture(key);
        const bool missing = texture->GetKey() == TextureManager::StubKey;
        texture->Release();
        if (missing)
            break;
        // The files found share the region given with the first one.
        m_frames.push_back({key, m_frames[0].region});
    }
}

bool ParticleTemplate::PreloadResources() const
{
    TextureManager& textures = TextureManager::Instance();
    for (const Frame& frame : GetFrames()) {
        ManagedTexture* texture = textures.GetTexture(frame.key);
        const bool missing = texture->GetKey() == TextureManager::StubKey;
        texture->Release();
        if (missing)
            return true;
    }
    return false;
}

// Actor hooks ---------------------------------------------------------------------------------

void ParticleTemplate::SetParent(Actor* parent)
{
    // Must run before the base call, while GetParent() still returns the old emitter. Setting the
    // same parent again keeps the particles.
    if (parent != GetParent())
        if (auto* emitter = DynamicCast<ParticleEmitter>(GetParent()))
            emitter->ForgetTemplate(this);
    Actor::SetParent(parent);
}

void ParticleTemplate::AcquireResources()
{
    TextureManager& textures = TextureManager::Instance();
    const std::vector<Frame>& frames = GetFrames();
    // Gives back what an earlier call took, so acquiring twice does not leak references. The two
    // arrays filled below run parallel, one texture and one region per frame.
    ReleaseFrameTextures();
    m_frameTextures.resize(frames.size(), nullptr);
    m_frameRegions.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        m_frameTextures[i] = textures.GetTexture(frames[i].key);
        m_frameRegions[i] = frames[i].region;
    }
    Actor::AcquireResources();
}

void ParticleTemplate::ReleaseResources()
{
    ReleaseFrameTextures();
    Actor::ReleaseResources();
}

// Leaves both arrays empty, so the destructor may call it again after ReleaseResources.
void ParticleTemplate::ReleaseFrameTextures()
{
    for (ManagedTexture*& texture : m_frameTextures)
        ReleaseTexture(texture);
    m_frameTextures.clear();
    m_frameRegions.clear();
}

void ParticleTemplate::UpdatePaths()
{
    // The path text is unchanged, but it may now resolve to other files, so the frame keys have to
    // be worked out anew.
    m_statesBuilt = false;
    m_framesBuilt = false;
    Actor::UpdatePaths();
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::ParticleTemplate);
