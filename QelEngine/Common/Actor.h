#pragma once
// The actor tree: named actors with owned children, a timeline played at 20 frames a second with
// named markers, sub-scenes loaded through "Source", deferred deletion, and the walks that
// update, draw, hit-test and look up the tree.

#include "QelEngine/Common/AnimableObject.h"
#include "QelEngine/Common/BlendMode.h"
#include "QelEngine/Common/BoneTable.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/EaseParameters.h"
#include "QelEngine/Common/Matrix32.h"
#include "QelEngine/Common/RenderState.h"
#include "QelEngine/Common/Vector2.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Qel {

class Actor;
class Marker;
class RenderList;

enum class MarkerCommand : int32_t {
    None = 0,
    Stop = 1,
    GoTo = 2,
    StopAndDelete = 3,
};

class MarkerCollection : public Collection<MarkerCollection, Marker> {
public:
    explicit MarkerCollection(Actor* owner) : m_owner(owner) {}
    ~MarkerCollection() override { Clear(); }

    // Keeps frames strictly increasing; makes this collection the marker's owner.
    void OnInsert(uint32_t index);
    void OnRemove(uint32_t index);

    Marker* Find(const std::string& name) const;
    // A missing marker fails the assertion "Object not found: " and the name.
    Marker* Get(const std::string& name) const;
    using Collection::Get;

    Actor* GetOwner() const { return m_owner; }

    // The "Markers" list of a scene file. A marker whose frame the timeline never reaches (below
    // 0 or above Actor::MaxFrame) is dropped with a warning naming the file and line; one not
    // after the marker before it is the file's damage, named with the file and the line.
    void ReadFromArchive(IArchive& archive);

private:
    Actor* m_owner;
};

// A named point on an actor's timeline.
class Marker : public RTTIClass<Marker, Object> {
public:
    static constexpr std::string_view ClassName = "Qel::Marker";
    static void Register();

    Marker() = default;

    // Copies every field but the owner.
    void CopyValues(const Marker& other);

    MarkerCollection* owner = nullptr;
    EaseParameters easeParameters{0.0f, 0.0f, 0.5f};
    bool easeInterpolation = false;
    MarkerCommand command = MarkerCommand::None;
    std::string otherMarkerName;
    int32_t frame = 0;
    std::string name;
};

class ActorCollection : public Collection<ActorCollection, Actor> {
public:
    explicit ActorCollection(Actor* owner) : m_owner(owner) {}
    ~ActorCollection() override { Clear(); }

    // The owner must be a container and the child without a parent; the child gets the owner as
    // parent.
    void OnInsert(uint32_t index);
    void OnRemove(uint32_t index);

    Actor* GetOwner() const { return m_owner; }

    // The "Actors" list of a scene file. Children given to an actor that is no container are the
    // file's damage, named with the file and the line of the first child (ArchiveError.h).
    void ReadFromArchive(IArchive& archive);

private:
    Actor* m_owner;
};

class Actor : public AnimableClass<Actor, AnimableObject> {
public:
    static constexpr std::string_view ClassName = "Qel::Actor";
    static void Register();

    // Attributes bits.
    enum AttributeBits : uint32_t {
        HiddenInTool = 1,
        VisibleInTool = 4,
        ShowSelection = 8,
        ShowHandles = 16,
        MarkersDisabled = 0x20,
    };

    static constexpr int32_t FramesPerSecond = 20;
    // Timeline times are 32-bit milliseconds from 0: a playing timeline stops advancing at
    // MaxTime, the last frame that starts by then is MaxFrame (about 24.8 days).
    static constexpr int32_t MaxTime = INT32_MAX;
    static constexpr int32_t MaxFrame = MaxTime / (1000 / FramesPerSecond);
    // frame(t) = t x 20 / 1000 and its start f x 1000 / 20, in 64 bits; frames outside
    // 0..MaxFrame start at the nearer end.
    static int32_t FrameOfTime(int32_t timeMs) { return static_cast<int32_t>(int64_t{timeMs} * 20 / 1000); }
    static int32_t TimeOfFrame(int32_t frame)
    {
        return static_cast<int32_t>(std::clamp<int64_t>(frame, 0, MaxFrame) * 1000 / 20);
    }

    Actor();
    ~Actor() override;

    // Timeline.
    void Play();
    void Stop();
    void PlayFromFrame(int32_t frame);
    void SetFrame(int32_t frame);
    void PlayMarker(const std::string& name);
    // Plays from the trigger marker, or from the start when none is set.
    void Start();
    // The key callback of "Trigger".
    static void OnTriggerKey(Object* object, Animator* animator, int keyIndex);
    int32_t GetFrame() const { return FrameOfTime(m_time); }
    int32_t GetTime() const { return m_time; }
    // Sets the time and applies the children's animators at the (eased) time.
    void SetTime(int32_t timeMs);
    // Updates in steps of at most 49 ms, by MaxAdvance at most: a longer time is cut there.
    void Advance(int32_t timeMs);
    // The most one Advance plays: each 49 ms of it is an update of the whole tree, and a graphic
    // played a thousand times as fast would otherwise take millions of them in a frame.
    static constexpr int32_t MaxAdvance = 10'000;
    bool IsPlaying() const { return m_playing; }
    int32_t GetLastFiredFrame() const { return m_lastFiredFrame; }
    // The time the children's animators see: eased between markers that ask for it.
    int32_t GetEasedTime(int32_t timeMs) const;

    // Tree.
    Actor* GetParent() const { return m_parent; }
    ActorCollection& GetChildren() { return m_children; }
    const ActorCollection& GetChildren() const { return m_children; }
    MarkerCollection& GetMarkers() { return m_markers; }
    // Filled by the bone children; deforms the skinned children.
    BoneTable& GetBoneTable() { return m_boneTable; }
    const BoneTable& GetBoneTable() const { return m_boneTable; }
    const MarkerCollection& GetMarkers() const { return m_markers; }
    // A name with '/' is a path of direct children; otherwise a direct child, or with recursive
    // the shallowest match, breadth first.
    Actor* FindChild(const std::string& name, bool recursive) const;
    Actor* GetChild(const std::string& name, bool recursive) const;
    int CountActors() const;
    bool IsContainer() const { return m_container; }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetTag() const { return m_tag; }
    void SetTag(const std::string& tag) { m_tag = tag; }
    const std::string& GetSource() const { return m_source; }
    // Stores a changed value and marks the source pending.
    void SetSource(const std::string& source);
    const std::string& GetTrigger() const { return m_trigger; }
    void SetTrigger(const std::string& trigger) { m_trigger = trigger; }
    uint32_t GetAttributes() const { return m_attributes; }
    void SetAttributes(uint32_t attributes) { m_attributes = attributes; }
    void SetAttributes(uint32_t bits, bool on) { m_attributes = on ? m_attributes | bits : m_attributes & ~bits; }
    bool IsLocalizable() const { return m_localizable; }
    void SetLocalizable(bool localizable) { m_localizable = localizable; }

    bool IsVisibleInHierarchy() const;
    bool HitTest(const Vector2& point) const;
    Matrix32 GetWorldTransform() const;
    RenderState GetWorldRenderState() const;
    void RenderStandalone();

    // Around a drawing leaf's draw calls: BeginRender pushes the renderer's world matrix, applies
    // the state's matrix and sets blending for the state; EndRender pops the matrix again.
    static void BeginRender(const RenderState& state);
    static void EndRender();

    // A deep copy of this actor of its own class; the caller owns it.
    Actor* Clone() const;
    // Moves the children of source here, replacing this actor's own.
    void CopyChildrenFrom(Actor& source);

    // Deferred deletion.
    void QueueForDeletion();
    void RemoveFromDeletionQueue();
    bool IsQueuedForDeletion() const;
    // Deletes the queued actors that have a parent; queued roots, which something else owns,
    // only leave the queue.
    static void DeleteQueuedActors();

    // Paths and sub-scenes.
    void LoadSources();
    void LoadSource();
    // The base path of an actor whose relative paths start at the bundle's root whatever the base
    // paths of the actors above it (an empty base path takes the parent's).
    static constexpr const char* RootBasePath = "/";
    std::string ResolvePath(const std::string& path) const;
    // The nearest base path set on this actor or above it; empty when none is.
    const std::string& GetBasePath() const;
    void SetBasePath(const std::string& path);

    static int GetToolMode() { return s_toolMode; }
    static void SetToolMode(int mode) { s_toolMode = mode; }
    static int GetLiveActorCount() { return s_liveActorCount; }

    virtual bool IsSourceLoaded() const { return !m_sourcePending; }
    virtual void LoadPendingSource();
    // Properties, markers, animators and timeline state; not the children.
    virtual void Assign(const Actor& source);
    // Assign plus deep copies of the children.
    virtual void CopyFrom(const Actor& source);
    virtual void SetParent(Actor* parent);
    // One time step below 50 ms: the own timeline, then the children from last to first.
    virtual void Update(int32_t timeMs);
    virtual void AcquireResources();
    virtual void ReleaseResources();
    virtual bool HitTestSelf(const RenderState& state, const Vector2& point) const;
    virtual int GetCursorAt(const RenderState& state, int pointer, const Vector2& point);
    virtual RenderState ComputeRenderState(const RenderState& parent) const;
    virtual Matrix32 GetLocalTransform() const;
    virtual void Render(const RenderState& state);
    virtual void SubmitToRenderList(const RenderState& state, RenderList* list);
    virtual void UpdatePaths();
    virtual bool IsVisible() const;
    virtual bool IsResourceMissing() const { return false; }
    virtual void ApplySizeTo(Actor* other);

protected:
    // Container classes set this in their constructors.
    void SetContainer(bool container) { m_container = container; }

private:
    void AdvanceTimeline(int32_t timeMs);
    void FireMarkers(int32_t frame);
    void CopyMarkersFrom(const MarkerCollection& source);

    ActorCollection m_children;
    MarkerCollection m_markers;
    BoneTable m_boneTable;
    std::string m_name;
    std::string m_tag;
    std::string m_source;
    Actor* m_previousQueued = nullptr;
    Actor* m_nextQueued = nullptr;
    bool m_sourcePending = false;
    Actor* m_parent = nullptr;
    uint32_t m_attributes = 0;
    int32_t m_lastFiredFrame = -1;
    int32_t m_time = 0;
    bool m_playing = false;
    bool m_container = false;
    bool m_localizable = true;
    std::string m_trigger;
    // Empty: none; relative paths then resolve against the nearest ancestor's.
    std::string m_basePath;

    static int s_toolMode;
    static Actor* s_deletionHead;
    static int s_liveActorCount;
};

// A new actor read from a scene file (with its sub-scenes loaded); the caller owns it.
Actor* LoadActor(const std::string& path);
Actor* LoadActor(const std::string& folder, const std::string& file);
// LoadActor of a file whose top object must be of the class required or one derived from it:
// another class is the reader's error "<refusal>: the file holds a <class>, not a <required>",
// naming the file and the line (ArchiveError.h).
Actor* LoadActorOf(const std::string& path, const ClassInfo& required, const std::string& refusal);
// Fills an existing actor from a scene file: its properties, markers, animators and children.
void LoadActorInto(Actor& actor, const std::string& path);
void LoadActorInto(Actor& actor, const std::string& folder, const std::string& file);

} // namespace Qel
