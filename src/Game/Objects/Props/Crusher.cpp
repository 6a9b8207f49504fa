/*
 * Drives a box blocker through five phases, with Update as the clock. m_offset has two uses, as a
 * timer in the waiting phases and as the signed travel in the moving ones, so it is set anew at
 * each phase change. Layout turns a travel into position, box corners and animation pose, measured
 * from m_home, which Spawn must record first. UpdateSound runs at the end of an update and keeps a
 * looping sound channel in step with the movement.
 */
#include "src/Game/Objects/Props/Crusher.h"

#include "src/Common/GameUtils.h"
#include "src/Common/PlaceableClasses.h"
#include "src/Common/RenderQueue.h"
#include "src/Common/SoundManager.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"
#include "src/Game/TileCollision.h"

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>
#include <cmath>

using Qel::Vector2;

namespace {

// What each look shows and how: the item, its default sound preset, its box half-size (along
// x and y for a vertical crusher), and for the animated ones the full travel and head offset.
struct Look {
    const char* item;
    const char* preset;
    Vector2 half;
    float travel;
    float head;
};
// Indexed by the visual kind, so the row order must match the stored values. Row 1 has no
// half-size because CreateVisual takes its box from the item itself. A travel of 0 is allowed just
// for rows that IsAnimated excludes, since Layout divides by it.
constexpr Look kLooks[Crusher::VisualCount] = {
    {"", "", {0, 0}, 0, 0},
    {"Crusher", "", {0, 0}, 0, 0},
    {"HammerFish", "DefaultHammerFish", {0.4f, 0.3f}, 1.5f, 0.2734375f},
    {"CoralBarb", "DefaultCoralBarb", {0.5f, 0.35f}, 1.5f, 0.0f},
    {"Crystal01", "DefaultCrystal", {0.4f, 1.25f}, 0, 0},
    {"Crystal02", "DefaultCrystal", {0.4f, 1.25f}, 0, 0},
    {"Crystal03", "DefaultCrystalSmall", {0.2f, 0.5f}, 0, 0},
    {"Crystal04", "DefaultCrystalSmall", {0.2f, 0.5f}, 0, 0},
    {"Crystal05", "DefaultCrystalSmall", {0.2f, 0.5f}, 0, 0},
    {"Crystal06", "DefaultCrystalSmall", {0.2f, 0.5f}, 0, 0},
    {"Crystal07", "DefaultCrystalSmall", {0.2f, 0.5f}, 0, 0},
    {"Crystal08", "DefaultCrystalLarge", {1.0f, 1.2f}, 0, 0},
    {"CoralBarb04", "DefaultCoralBarb", {0.35f, 0.4f}, 1.65625f, 0.46875f},
    {"CoralBarb03", "DefaultCoralBarb", {0.6f, 0.3f}, 1.65625f, 0.56640625f},
};

// How much the blocker's box may stick out of the view and still be drawn.
constexpr float kCrusherDrawMargin = 0.5f;
// The near-view test grows the view by these.
constexpr float kNearX = 2.0f;
constexpr float kNearY = 2.5f;
// Fade for the moving loop when a move ends; the destructor cuts it with a fade of 0 instead.
constexpr float kStopFade = 0.3f;

// A speed is a plain magnitude, because the way to move comes from the sign of m_distance and from
// the phase. So -3 is reported and becomes 3.
float NonNegativeSpeed(float speed, const char* key, const std::string& name)
{
    if (speed >= 0.0f)
        return speed;
    Qel::Warning(Qel::Sprintf("Crusher \"%s\": %s %g is negative, using %g\n", Qel::ShownInMessage(name).c_str(), key, double(speed),
                              double(-speed)));
    return -speed;
}

} // namespace

void Crusher::Register()
{
    CrusherKeys::Declare<Crusher>();
}

Crusher::Crusher() = default;

// The moving sound loops, so it must be stopped here or it would outlive the object that holds its
// channel.
Crusher::~Crusher()
{
    if (m_soundChannel != 0)
        Qel::SoundSystem::Instance().StopChannel(m_soundChannel, 0.0f);
}

void Crusher::SetForwardSpeed(float speed)
{
    m_forwardSpeed = NonNegativeSpeed(speed, "ForwardSpeed", GetName());
}

void Crusher::SetBackwardSpeed(float speed)
{
    m_backwardSpeed = NonNegativeSpeed(speed, "BackwardSpeed", GetName());
}

// The graphic is made at once, so the kind is checked first: it indexes kLooks. A value of 14, for
// example, becomes 0 and leaves the crusher without a graphic.
void Crusher::SetVisualKind(CrusherVisual visual)
{
    const int value = static_cast<int>(visual);
    if (value < 0 || value >= VisualCount) {
        Qel::Warning(Qel::Sprintf("Crusher \"%s\": visual %d is out of range 0..%d, using no visual\n",
                                  Qel::ShownInMessage(GetName()).c_str(), value, VisualCount - 1));
        visual = CrusherVisual{0};
    }
    m_visualKind = visual;
    CreateVisual();
}

// Kind 0 ends with a null m_visual, which is why the drawing and layout code tests it. The old
// graphic is dropped before the new one is made.
void Crusher::CreateVisual()
{
    m_visual.reset();
    const int index = VisualIndex();
    if (index < 1 || index >= VisualCount)
        return;
    m_visual.reset(CreateItem(kLooks[index].item));
    if (index == 1) {
        // The box is centred on the position and follows the item's size: a size of 512 by 256
        // gives corners (-1, -0.5) and (1, 0.5). Layout leaves these corners alone for this kind.
        const Vector2 half = m_visual->GetSize() * (1.0f / 512.0f);
        SetCorners(-half, half);
    } else if (index == 3) {
        m_visual->GetChild("CoralBarb", false)->PlayFromFrame(0);
    } else if (index == 12 || index == 13) {
        // The child is put on its starting marker here; StartSound and StopSound then run and halt
        // it with each move.
        m_visual->GetChild("Anim", false)->PlayMarker("Start");
        m_visual->Stop();
    }
}

// These kinds stay at home and stretch their box, while the others move bodily. Each needs a
// non-zero travel in kLooks.
bool Crusher::IsAnimated() const
{
    const int index = VisualIndex();
    return index == 2 || index == 3 || index == 12 || index == 13;
}

Vector2 Crusher::Axis() const
{
    return m_horizontal ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 1.0f);
}

// A distance of exactly 0 counts as negative here and in FacingAngle, so the two agree.
Vector2 Crusher::Direction() const
{
    return m_distance > 0.0f ? Axis() : Axis() * -1.0f;
}

// The angle of Direction in degrees. Layout subtracts 90, so a vertical crusher with positive
// distance is drawn unturned and a horizontal one with negative distance is turned by 90.
float Crusher::FacingAngle() const
{
    if (m_horizontal)
        return m_distance > 0.0f ? 0.0f : 180.0f;
    return m_distance > 0.0f ? 90.0f : 270.0f;
}

// Kinds 0 and 1 have no preset of their own, so without a SoundPreset the result is empty and
// PlayNamed stays silent.
std::string Crusher::GetEffectivePreset() const
{
    if (!m_soundPreset.empty())
        return m_soundPreset;
    const int index = VisualIndex();
    return index >= 0 && index < VisualCount ? kLooks[index].preset : "";
}

// x is signed and runs between 0 and m_distance. Kind 1 just moves its position, the crystals (4
// to 11) also set their corners, and the animated kinds keep their position and reshape the box.
void Crusher::Layout(float x)
{
    const int index = VisualIndex();
    if (index < 1 || index >= VisualCount)
        return;
    const Look& look = kLooks[index];
    // kLooks holds the half-sizes for a vertical crusher, so a horizontal one swaps them: (0.5,
    // 0.35) becomes (0.35, 0.5).
    const Vector2 half = m_horizontal ? Vector2(look.half.y, look.half.x) : look.half;
    const Vector2 axis = Axis();
    if (index == 1) {
        SetPosition(m_home + axis * x);
        return;
    }
    if (!IsAnimated()) {
        SetPosition(m_home + axis * x);
        if (m_visual)
            m_visual->SetRotation(FacingAngle() - 90.0f);
        SetCorners(half * -1.0f, half);
        return;
    }
    if (m_visual) {
        // The pose depends on the length of the travel, not its sign: with a travel of 1.5, an x
        // of -0.75 gives 0.5. Past the full travel the pose holds at 1, though the box below still
        // follows x.
        SetAnimationBetweenMarkers(*m_visual, "Min", "Max", std::min(std::abs(x), look.travel) / look.travel);
        m_visual->SetRotation(FacingAngle() - 90.0f);
    }
    // The corners are relative to the position, so the animated kinds show their travel in the box
    // alone.
    SetPosition(m_home);
    Qel::Aabb2 box;
    if (index == 3) {
        // The box covers the tip and the base at home. For a vertical crusher at x = 1 the tip
        // spans y 0.65 to 1.35 and the base -0.35 to 0.35, so the whole box spans -0.35 to 1.35.
        const Vector2 tip = axis * x;
        box.Set(tip - half, tip + half);
        box.AddPoint(half * -1.0f);
        box.AddPoint(half);
    } else {
        // The head offset takes its sign from m_distance, not x, because x is 0 at home and the
        // head must still stick out to the proper side. Kind 2, vertical with positive distance,
        // has its centre at 1.2734375 for x = 1; adding the origin then joins the box to home.
        const Vector2 centre = axis * (x + Sign(m_distance) * look.head);
        box.Set(centre - half, centre + half);
        box.AddPoint(Vector2(0.0f, 0.0f));
    }
    SetCorners(box.min, box.max);
}

void Crusher::Spawn()
{
    // Must come before Layout, which places everything relative to m_home and may itself change
    // the position.
    m_home = GetPosition();
    if (m_initiallyClosed) {
        // Starting in Closed skips InitialWait, so m_forwardDelay and not m_initialDelay sets the
        // first wait.
        m_phase = Closed;
        Layout(m_distance);
    } else {
        Layout(0.0f);
    }
    GameObject::Spawn();
}

void Crusher::Update(float dt)
{
    switch (m_phase) {
    case InitialWait:
        // The initial delay does not count down while the crusher is off; it goes on from where it
        // was once switched on.
        if (!m_enabled)
            return;
        m_offset += dt;
        if (m_offset >= m_initialDelay) {
            m_phase = Closing;
            m_offset = 0.0f;
            StartSound(true);
        }
        break;
    case Closing:
        // On arrival m_offset goes back to 0 to serve as the timer of the next wait, so the end
        // position is laid out from m_distance itself.
        if (MoveTowards(m_offset, m_distance, m_forwardSpeed, 0.0f, dt)) {
            m_phase = Closed;
            m_offset = 0.0f;
            Layout(m_distance);
            StopSound(true);
        } else {
            Layout(m_offset);
        }
        break;
    case Closed:
        m_offset += dt;
        // A crusher that rests open may leave this phase even when off; one that rests closed
        // needs to be on. The timer keeps growing while it is held here, so if the delay has
        // already passed, switching on starts the move at the next update.
        if (m_offset >= m_forwardDelay && (m_enabled || !m_initiallyClosed)) {
            // Turns the timer back into a travel. Without this the opening move would start from
            // the time waited instead of the closed end.
            m_offset = m_distance;
            m_phase = Opening;
            StartSound(false);
        }
        break;
    case Opening:
        if (MoveTowards(m_offset, 0.0f, m_backwardSpeed, 0.0f, dt)) {
            m_phase = Open;
            m_offset = 0.0f;
            Layout(0.0f);
            StopSound(false);
        } else {
            Layout(m_offset);
        }
        break;
    default:
        m_offset += dt;
        // The mirror of Closed: here a crusher that rests closed may move on while switched off,
        // and one that rests open is held.
        if (m_offset >= m_backDelay && (m_enabled || m_initiallyClosed)) {
            m_phase = Closing;
            m_offset = 0.0f;
            StartSound(true);
        }
        break;
    }
    UpdateSound();
}

// A zero speed counts as standing still, so a stuck crusher makes no moving sound. The loop starts
// near the view, but once started it is not cut for leaving it, just made quieter with distance.
// If no channel was obtained, the next update tries again.
void Crusher::UpdateSound()
{
    const bool moving = (m_phase == Closing && m_forwardSpeed > 0.0f) || (m_phase == Opening && m_backwardSpeed > 0.0f);
    if (m_soundChannel != 0) {
        if (moving) {
            if (IsInLevel()) {
                float volume = 0.0f;
                float pan = 0.0f;
                GetVolumePan(volume, pan);
                Qel::SoundSystem::Instance().SetChannelVolume(m_soundChannel, volume, 0.0f);
                Qel::SoundSystem::Instance().SetChannelPan(m_soundChannel, pan, 0.0f);
            }
        } else {
            Qel::SoundSystem::Instance().StopChannel(m_soundChannel, kStopFade);
            m_soundChannel = 0;
        }
    } else if (moving && IsNearView()) {
        m_soundChannel = PlayNamed("move", m_phase == Closing, true);
    }
}

// Judged by the centre of the box, so a long box can reach into the view and still not count as
// near.
bool Crusher::IsNearView() const
{
    if (!IsInLevel())
        return false;
    Qel::Aabb2 box;
    GetBox(box);
    Qel::Aabb2 near = GetLevel()->GetViewRect();
    near.Inflate(Vector2(kNearX, kNearY));
    return near.Contains(box.GetCenter());
}

// Needs a level for the camera, so callers check IsInLevel first. At a distance of 3 the volume is
// 0.5.
void Crusher::GetVolumePan(float& volume, float& pan) const
{
    Qel::Aabb2 box;
    GetBox(box);
    const Vector2 d = box.GetCenter() - GetLevel()->GetCameraCenter();
    const float length = d.GetLength();
    // Full volume within 1.5 of the camera's centre, also right on it.
    volume = length > 1.5f ? 1.5f / length : 1.0f;
    // Pan grows smoothly with the sideways distance: 5 units to one side give about 0.71, and it
    // nears 1 far away.
    pan = std::clamp(d.x / std::sqrt(d.x * d.x + 25.0f), -1.0f, 1.0f);
}

// Tries the sound for the direction first, such as "movef" or "moveb", and falls back to the plain
// "move" when that yields no channel. A preset can thus have separate sounds or one for both ways.
uint32_t Crusher::PlayNamed(const std::string& name, bool forward, bool loop) const
{
    if (!IsInLevel())
        return 0;
    const std::string preset = GetEffectivePreset();
    if (preset.empty())
        return 0;
    float volume = 0.0f;
    float pan = 0.0f;
    GetVolumePan(volume, pan);
    const uint32_t channel = g_soundManager.PlayPreset(preset, name + (forward ? "f" : "b"), volume, pan, loop);
    return channel != 0 ? channel : g_soundManager.PlayPreset(preset, name, volume, pan, loop);
}

// The child animation runs with the move even out of view or at zero speed; just the sound depends
// on those.
void Crusher::StartSound(bool forward)
{
    if ((VisualIndex() == 12 || VisualIndex() == 13) && m_visual)
        m_visual->GetChild("Anim", false)->Play();
    if (IsNearView() && (forward ? m_forwardSpeed : m_backwardSpeed) > 0.0f)
        PlayNamed("start", forward, false);
}

void Crusher::StopSound(bool forward)
{
    if ((VisualIndex() == 12 || VisualIndex() == 13) && m_visual)
        m_visual->GetChild("Anim", false)->Stop();
    if (IsNearView() && (forward ? m_forwardSpeed : m_backwardSpeed) > 0.0f)
        PlayNamed("stop", forward, false);
}

void Crusher::QueueRender(RenderQueue& renderQueue, LightQueue& /*lightQueue*/, const Qel::Aabb2& view)
{
    if (!m_visual)
        return;
    Qel::Aabb2 box;
    GetBox(box);
    box.Inflate(Vector2(kCrusherDrawMargin, kCrusherDrawMargin));
    if (!box.Intersects(view))
        return;
    // Layout sets the rotation and pose of the graphic but not its position, which is set here
    // before it is queued.
    m_visual->SetPosition(GetPosition());
    renderQueue.Add(m_visual.get(), 1, 1.0f);
}

void Crusher::DebugDraw()
{
    if (!IsAnimated())
        return;
    const int index = VisualIndex();
    const Vector2 head = m_home + Direction() * (std::abs(m_offset) + kLooks[index].head);
    DrawDebugLine(m_home, head, 0xFFFFFFFFu);
    DrawDebugCircle(m_home, 0.05f, 0xFFFFFFFFu);
    DrawDebugCircle(head, 0.05f, 0xFFFFFFFFu);
}

void Crusher::Trigger(GameObject* /*trigger*/)
{
    m_enabled = !m_enabled;
}

// Gives a unit direction, not a velocity, so the speeds play no part in it.
void Crusher::GetMotion(Vector2& motion) const
{
    if (m_phase == Closing)
        motion = Direction();
    else if (m_phase == Opening)
        motion = Direction() * -1.0f;
    else
        motion = Vector2(0.0f, 0.0f);
}

// Reading and writing share these calls, so their order is the saved layout and must be the same
// for both. The sound channel is not stored; UpdateSound starts a new loop if a loaded crusher is
// moving.
void Crusher::Fields(StateIo& io)
{
    io.Field(m_home);
    io.Field(m_phase);
    io.Require(m_phase >= InitialWait && m_phase <= Open, "crusher phase %d out of 0..4", int(m_phase));
    io.Field(m_offset);
    // The kind goes through a plain integer so that its range is checked before it can index
    // kLooks.
    int32_t visual = VisualIndex();
    io.Field(visual);
    io.Require(visual >= 0 && visual < VisualCount, "crusher visual %d out of 0..%d", int(visual), VisualCount - 1);
    m_visualKind = CrusherVisual{visual};
    io.Field(m_distance);
    io.Field(m_initialDelay);
    io.Field(m_forwardDelay);
    io.Field(m_backDelay);
    io.Field(m_forwardSpeed);
    io.Require(m_forwardSpeed >= 0.0f, "crusher forward speed %g is negative", double(m_forwardSpeed));
    io.Field(m_backwardSpeed);
    io.Require(m_backwardSpeed >= 0.0f, "crusher backward speed %g is negative", double(m_backwardSpeed));
    io.Field(m_horizontal);
    io.Field(m_enabled);
    io.Field(m_initiallyClosed);
    io.Field(m_soundPreset);
}

void Crusher::StateLoaded()
{
    DefaultBoxBlocker::StateLoaded();
    // The box corners were read with the blocker; the visual is made anew without touching them
    // (a Crusher item's corners are its size either way).
    const Vector2 a = GetCornerA();
    const Vector2 b = GetCornerB();
    // Fields sets m_visualKind directly, past SetVisualKind, so the graphic has to be made here.
    CreateVisual();
    SetCorners(a, b);
    // In a waiting phase m_offset is a timer, so the fixed end of the travel is used instead. The
    // moving phases are laid out by their next Update.
    if (m_phase == InitialWait || m_phase == Open)
        Layout(0.0f);
    else if (m_phase == Closed)
        Layout(m_distance);
}

QEL_REGISTER_CLASS(Crusher);
PELAMIRA_PLACEABLE_CLASS(Crusher, 390);
