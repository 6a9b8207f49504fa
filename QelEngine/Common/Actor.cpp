/*
 * Runs a tree of actors, each with a timeline, markers and, if it names one, a scene file that
 * supplies its children. Elapsed time enters through Advance, which cuts it into short steps; each
 * Update moves the actor's own timeline, fires what lies on a newly reached frame, poses the
 * children through their animators and then updates them. Loading reads the top actor of a file,
 * sets its base path and only then loads the scenes named inside it. Actors deleted by a marker
 * wait in a static queue until DeleteQueuedActors runs.
 */
#include "QelEngine/Common/Actor.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/CollectionInfo.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/ITextFileArchive.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace Qel {

// Non-zero switches off marker easing and deletion by markers, and hides actors that carry the
// HiddenInTool attribute.
int Actor::s_toolMode = 0;
// Head of a doubly linked list threaded through the actors themselves, by m_previousQueued and
// m_nextQueued.
Actor* Actor::s_deletionHead = nullptr;
int Actor::s_liveActorCount = 0;

// ---------------------------------------------------------------------------------------------
// Markers

void Marker::Register()
{
    AddProperty<Marker, std::string>("Name", [](const Marker& m) { return m.name; },
                                     [](Marker& m, const std::string& v) { m.name = v; });
    AddProperty<Marker, int>("Frame", [](const Marker& m) { return m.frame; }, [](Marker& m, int v) { m.frame = v; });
    AddProperty<Marker, bool>("EaseInterpolation", [](const Marker& m) { return m.easeInterpolation; },
                              [](Marker& m, bool v) { m.easeInterpolation = v; });
    AddProperty<Marker, MarkerCommand>("Command", [](const Marker& m) { return m.command; },
                                       [](Marker& m, MarkerCommand v) { m.command = v; });
    AddProperty<Marker, std::string>("OtherMarkerName", [](const Marker& m) { return m.otherMarkerName; },
                                     [](Marker& m, const std::string& v) { m.otherMarkerName = v; });
    AddProperty<Marker, EaseParameters>("EaseParameters", [](const Marker& m) { return m.easeParameters; },
                                        [](Marker& m, const EaseParameters& v) { m.easeParameters = v; });
}

// The owner is left alone, since it says which collection holds this marker and not what the
// marker does.
void Marker::CopyValues(const Marker& other)
{
    easeParameters = other.easeParameters;
    easeInterpolation = other.easeInterpolation;
    command = other.command;
    otherMarkerName = other.otherMarkerName;
    frame = other.frame;
    name = other.name;
}

// Runs with the marker already in place and compares it with both neighbours. Frames must rise
// strictly, so two markers on one frame fail; GetEasedTime stops its search at the first later
// marker and depends on this.
void MarkerCollection::OnInsert(uint32_t index)
{
    Marker* marker = Collection::Get(index);
    if (!marker)
        return;
    const Marker* before = index > 0 ? Collection::Get(index - 1) : nullptr;
    const Marker* after = index + 1 < GetCount() ? Collection::Get(index + 1) : nullptr;
    QEL_ASSERT_MSG((!before || before->frame < marker->frame) && (!after || marker->frame < after->frame),
                   "Markers must be inserted in frame order");
    marker->owner = this;
}

void MarkerCollection::OnRemove(uint32_t index)
{
    if (Marker* marker = Collection::Get(index))
        marker->owner = nullptr;
}

void MarkerCollection::ReadFromArchive(IArchive& archive)
{
    archive.BeginCollection();
    Resize(0);
    while (!archive.IsCollectionEnd()) {
        archive.BeginItem();
        // Holds the object until it is accepted, so a marker dropped for its frame is deleted at
        // the end of the turn.
        std::unique_ptr<Object> object(ReadObject(archive));
        Marker* marker = DynamicCast<Marker>(object.get());
        if (!marker)
            QEL_FAIL_ARCHIVE_READ(
                archive.DescribeError("ReadCollectionFromArchive failed: invalid collection item class"));
        // The last marker kept, not the last one read: a dropped marker takes no part in the order
        // check. Frames 0, 10, 10 fail at the third marker.
        const Marker* last = GetCount() > 0 ? Collection::Get(GetCount() - 1) : nullptr;
        if (marker->frame < 0 || marker->frame > Actor::MaxFrame) {
            Warning(archive.DescribeError(Sprintf("Dropped marker \"%s\" at frame %d: timeline frames run from 0 to %d",
                                                  ShownInMessage(marker->name).c_str(), marker->frame, Actor::MaxFrame)) +
                    "\n");
        } else if (last && marker->frame <= last->frame) {
            // Damage in the file, which the insertion's own check would only assert.
            QEL_FAIL_ARCHIVE_READ(archive.DescribeError(
                Sprintf("Markers must be inserted in frame order: \"%s\" at frame %d follows \"%s\" at frame %d",
                        ShownInMessage(marker->name).c_str(), marker->frame, ShownInMessage(last->name).c_str(),
                        last->frame)));
        } else {
            object.release();
            Add(marker, 0);
        }
        archive.EndItem();
    }
    archive.EndCollection();
}

// With duplicate names the first in frame order wins. PlayMarker and go-to markers use this form
// because a missing name is allowed there; Get asserts instead.
Marker* MarkerCollection::Find(const std::string& name) const
{
    for (const Entry& entry : *this)
        if (entry.item && entry.item->name == name)
            return entry.item;
    return nullptr;
}

Marker* MarkerCollection::Get(const std::string& name) const
{
    Marker* marker = Find(name);
    QEL_ASSERT_MSG(marker, "Object not found: " + name);
    return marker;
}

// ---------------------------------------------------------------------------------------------
// Children

void ActorCollection::OnInsert(uint32_t index)
{
    Actor* child = Get(index);
    if (!child)
        return;
    if (!m_owner->IsContainer())
        QEL_PANIC("Owner actor isn't a container");
    // An actor has at most one parent, so it must be removed from its old collection before it is
    // added to another.
    QEL_ASSERT_MSG(!child->GetParent(), "Actor already in collection");
    child->SetParent(m_owner);
}

void ActorCollection::ReadFromArchive(IArchive& archive)
{
    archive.BeginCollection();
    Resize(0);
    while (!archive.IsCollectionEnd()) {
        archive.BeginItem();
        // The file's damage, named at the child's class name, rather than the insertion's own panic.
        if (!m_owner->IsContainer()) {
            const std::string child = ShownInMessage(archive.PeekClassName());
            QEL_FAIL_ARCHIVE_READ(archive.DescribeError("Owner actor isn't a container: the " +
                                                        m_owner->GetClassInfo()->GetName() + " \"" +
                                                        ShownInMessage(m_owner->GetName()) + "\" cannot hold a " + child));
        }
        std::unique_ptr<Object> object(ReadObject(archive));
        Actor* child = DynamicCast<Actor>(object.get());
        if (!child)
            QEL_FAIL_ARCHIVE_READ(
                archive.DescribeError("ReadCollectionFromArchive failed: invalid collection item class"));
        // Released before Add, because from here the collection holds the child.
        object.release();
        Add(child, 0);
        archive.EndItem();
    }
    archive.EndCollection();
}

// Clears the parent link while the child is still at its index. An actor taken out this way can be
// inserted elsewhere, as CopyChildrenFrom does.
void ActorCollection::OnRemove(uint32_t index)
{
    if (Actor* child = Get(index))
        child->SetParent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Actor

void Actor::Register()
{
    AddProperty<Actor, std::string>("Name", &Actor::GetName, &Actor::SetName);
    AddProperty<Actor, std::string>("Source", &Actor::GetSource, &Actor::SetSource);
    AddProperty<Actor, unsigned int>("Attributes", &Actor::GetAttributes,
                                     [](Actor& a, unsigned int v) { a.SetAttributes(v); });
    // A key on this property does more than set the string: it calls OnTriggerKey, which starts
    // the actor at the marker named by the trigger.
    AddAnimatableProperty<Actor, std::string>("Trigger", &Actor::GetTrigger, &Actor::SetTrigger, &Actor::OnTriggerKey);
    AddCollection<Actor>("Actors", &Actor::m_children);
    AddCollection<Actor>("Markers", &Actor::m_markers);
    AddProperty<Actor, std::string>("Tag", &Actor::GetTag, &Actor::SetTag);
    AddProperty<Actor, bool>("Localizable", &Actor::IsLocalizable, &Actor::SetLocalizable);
    StaticClassInfo().SetMetadata([]() -> std::string {
        return "'Metadata::Class' {\tName '$CLASS_NAME$'\tProperties ["
               "\t\t'Metadata::StringProperty' { Name 'Name' }"
               "\t\t'Metadata::PathProperty' { Name 'Source' Wildcard 'Scene files (*.scene)|*.scene' }"
               "\t\t'Metadata::StringProperty' { Name 'Trigger' Group 1 }"
               "\t\t'Metadata::StringProperty' { Name 'Tag' }"
               "\t\t'Metadata::BoolProperty' { Name 'Localizable' }"
               "\t]}";
    });
}

Actor::Actor() : m_children(this), m_markers(this)
{
    ++s_liveActorCount;
}

Actor::~Actor()
{
    --s_liveActorCount;
    // The queue holds bare pointers, so an actor must leave it before its memory goes.
    // DeleteQueuedActors also relies on this to move on to the next entry.
    RemoveFromDeletionQueue();
    if (m_parent) {
        // An actor deleted directly takes itself out of its parent's list, so that no dangling
        // entry stays behind.
        ActorCollection& siblings = m_parent->m_children;
        const int32_t index = siblings.IndexOf(this);
        if (index >= 0)
            siblings.RemoveAt(static_cast<uint32_t>(index));
    }
    m_children.Clear();
    m_markers.Clear();
}

// Timeline ------------------------------------------------------------------------------------

void Actor::Play()
{
    // Resumes at the current time. Forgetting the last fired frame lets the present frame fire
    // again, but Update(0) does that only if the time stands exactly at the frame's start.
    m_playing = true;
    m_lastFiredFrame = -1;
    Update(0);
}

void Actor::Stop()
{
    // The time is kept, so Play goes on from here. Only this actor's timeline halts; Update still
    // reaches its children.
    m_lastFiredFrame = -1;
    m_playing = false;
}

void Actor::PlayFromFrame(int32_t frame)
{
    // Sets the flags before the time, then lets Update(0) fire the markers and keys of the frame
    // jumped to, without waiting for the next step.
    m_playing = true;
    m_lastFiredFrame = -1;
    SetTime(TimeOfFrame(frame));
    Update(0);
}

// Poses the children at that frame without firing its markers or keys, and leaves the playing
// state as it was.
void Actor::SetFrame(int32_t frame)
{
    SetTime(TimeOfFrame(frame));
}

void Actor::PlayMarker(const std::string& name)
{
    if (const Marker* marker = m_markers.Find(name))
        PlayFromFrame(marker->frame);
}

// With a trigger set, playing begins at the marker it names, and nothing happens if no marker has
// that name. Without one the timeline runs from time zero.
void Actor::Start()
{
    if (!m_trigger.empty()) {
        PlayMarker(m_trigger);
        return;
    }
    m_playing = true;
    m_lastFiredFrame = -1;
    SetTime(0);
    Update(0);
}

void Actor::OnTriggerKey(Object* object, Animator*, int)
{
    if (Actor* actor = DynamicCast<Actor>(object))
        actor->Start();
}

// Applies a time to the direct children, whose animators follow this actor's timeline. m_time
// keeps the uneased value; easing changes only what the animators see. Children with a non-zero
// tag are passed over, here and in the updating and drawing below.
void Actor::SetTime(int32_t timeMs)
{
    m_time = timeMs;
    const int32_t eased = GetEasedTime(timeMs);
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        if (m_children.GetTag(i) != 0)
            continue;
        if (Actor* child = m_children.Get(i))
            child->ApplyAnimators(eased);
    }
}

// Remaps a time between two markers when the earlier one asks for easing. The time comes back
// unchanged in tool mode, before the first marker, and from the last marker on, as there is no
// following marker to ease towards.
int32_t Actor::GetEasedTime(int32_t timeMs) const
{
    if (s_toolMode)
        return timeMs;
    const int32_t frame = FrameOfTime(timeMs);
    uint32_t found = 0;
    bool any = false;
    for (uint32_t i = 0; i < m_markers.GetCount(); ++i) {
        const Marker* marker = m_markers.Get(i);
        // The markers are in frame order, so the first one beyond the frame ends the search, and
        // found is the last at or before it.
        if (marker->frame > frame)
            break;
        found = i;
        any = true;
    }
    if (!any || found + 1 >= m_markers.GetCount() || !m_markers.Get(found)->easeInterpolation)
        return timeMs;
    const int64_t t0 = TimeOfFrame(m_markers.Get(found)->frame);
    const int64_t t1 = TimeOfFrame(m_markers.Get(found + 1)->frame);
    if (t1 <= t0) // both frames beyond the timeline's range
        return timeMs;
    // The fraction of the way between the markers: with t0 at 1000, t1 at 2000 and a time of 1250
    // it is 0.25, which maps back to 1250.
    const float u = static_cast<float>(timeMs - t0) / static_cast<float>(t1 - t0);
    // The ease curve of the marker's parameters is the identity.
    const float eased = u;
    return static_cast<int32_t>(t0 + static_cast<int64_t>(eased * static_cast<float>(t1 - t0)));
}

// Splits a long delta into steps that Update accepts, which must stay below 50 ms.
void Actor::Advance(int32_t timeMs)
{
    QEL_ASSERT_MSG(timeMs >= 0, "Negative timeDelta");
    if (timeMs <= 49) {
        Update(timeMs);
        return;
    }
    // Time beyond the limit is dropped, which bounds the number of steps after a long stall.
    timeMs = std::min(timeMs, MaxAdvance);
    // Chosen so that the remainder is from 1 to 49 and never zero: 50 gives one step of 49 and
    // then 1, 100 gives two and then 2, and 147 gives two and then 49.
    const int32_t steps = (timeMs - 50) / 49 + 1;
    for (int32_t i = 0; i < steps; ++i)
        Update(49);
    Update(timeMs - 49 * steps);
}

void Actor::Update(int32_t timeMs)
{
    QEL_ASSERT_MSG(timeMs >= 0, "Negative timeDelta");
    QEL_ASSERT_MSG(timeMs < 50, "timeDelta too large");
    // The actor's own timeline moves first, so its children are posed for the new time before
    // their own timelines run.
    AdvanceTimeline(timeMs);
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        // The count is read again on each turn, since a child's update can shrink the list while
        // it is being walked backwards.
        if (i >= m_children.GetCount() || m_children.GetTag(i) != 0)
            continue;
        if (Actor* child = m_children.Get(i))
            child->Update(timeMs);
    }
}

void Actor::AdvanceTimeline(int32_t timeMs)
{
    if (!m_playing)
        return;
    const int32_t old = m_time;
    // Added in 64 bits and capped at MaxTime, so a timeline left running stops at the end of its
    // range instead of overflowing.
    m_time = static_cast<int32_t>(std::min<int64_t>(int64_t{old} + timeMs, MaxTime));
    const int32_t frame = FrameOfTime(m_time);
    const int32_t start = TimeOfFrame(frame);
    // A frame is new when this step reached or crossed its start. With a start at 100, a step from
    // 90 to 110 fires it and one from 110 to 130 does not. A step landing exactly on 100 fires it
    // too, and m_lastFiredFrame keeps the next step, which begins at 100, from firing it twice. If
    // one step crosses several starts, only the last frame reached fires.
    const bool newFrame = old <= start && start <= m_time && frame != m_lastFiredFrame;
    if (newFrame) {
        // Recorded before the markers run, because a stop command resets it to -1 and a later
        // assignment would undo that.
        m_lastFiredFrame = frame;
        if (!(m_attributes & MarkersDisabled))
            FireMarkers(frame);
    }
    // Poses the children even when no new frame was reached, using the time a marker may just have
    // changed.
    SetTime(m_time);
    // A go-to marker moved the time to another frame: that frame's key events fire in the next
    // step, when the timeline reaches it as a new frame (with its markers), and only then.
    if (!newFrame || FrameOfTime(m_time) != frame)
        return;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
        if (m_children.GetTag(i) != 0)
            continue;
        if (Actor* child = m_children.Get(i))
            child->FireKeyEvents(frame);
    }
}

// Carries out the command of the marker on this frame, if there is one; insertion in strict frame
// order leaves at most one. It changes m_time directly and leaves the posing of the children to
// the SetTime call that follows in AdvanceTimeline.
void Actor::FireMarkers(int32_t frame)
{
    const Marker* marker = nullptr;
    for (const auto& entry : m_markers) {
        if (entry.item && entry.item->frame == frame) {
            marker = entry.item;
            break;
        }
    }
    if (!marker)
        return;
    switch (marker->command) {
    case MarkerCommand::Stop:
        // Drops the part of the step that ran past the start of the frame, so the timeline rests
        // exactly on it.
        m_time = TimeOfFrame(FrameOfTime(m_time));
        m_lastFiredFrame = -1;
        m_playing = false;
        break;
    case MarkerCommand::GoTo:
        // If no marker has the target's name, the time stays as it is and the timeline simply
        // plays on.
        if (const Marker* target = m_markers.Find(marker->otherMarkerName))
            m_time = TimeOfFrame(target->frame);
        break;
    case MarkerCommand::StopAndDelete:
        m_lastFiredFrame = -1;
        m_playing = false;
        // Only queued, because this runs inside the actor's own Update, whose callers are still
        // walking the tree. In tool mode the actor just stops and is kept.
        if (!s_toolMode)
            QueueForDeletion();
        break;
    default:
        break;
    }
}

// Tree ----------------------------------------------------------------------------------------

Actor* Actor::FindChild(const std::string& name, bool recursive) const
{
    // A name with slashes is a path of direct children, so "panel/title" looks for panel here and
    // then for title in it. The recursive flag has no effect on such a name.
    if (name.find('/') != std::string::npos) {
        const Actor* current = this;
        for (const std::string& segment : Split(name, '/')) {
            current = current->FindChild(segment, false);
            if (!current)
                return nullptr;
        }
        return const_cast<Actor*>(current);
    }
    if (!recursive) {
        for (const auto& entry : m_children)
            if (entry.item && entry.item->m_name == name)
                return entry.item;
        return nullptr;
    }
    // Searches breadth first, so the match nearest to this actor wins over deeper ones of the same
    // name.
    std::vector<const Actor*> queue{this};
    for (size_t front = 0; front < queue.size(); ++front) {
        for (const auto& entry : queue[front]->m_children)
            if (entry.item && entry.item->m_name == name)
                return entry.item;
        // The vector may reallocate while it grows here, but the range being walked belongs to the
        // actor, not to the vector.
        for (const auto& entry : queue[front]->m_children)
            if (entry.item)
                queue.push_back(entry.item);
    }
    return nullptr;
}

Actor* Actor::GetChild(const std::string& name, bool recursive) const
{
    Actor* child = FindChild(name, recursive);
    QEL_ASSERT_MSG(child, "Object not found: " + name);
    return child;
}

// Counts this actor itself, so a leaf gives 1. A child with a non-zero tag is left out together
// with everything below it.
int Actor::CountActors() const
{
    int count = 1;
    for (const auto& entry : m_children)
        if (entry.item && entry.tag == 0)
            count += entry.item->CountActors();
    return count;
}

void Actor::SetSource(const std::string& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Nothing is read yet: the file is loaded when LoadPendingSource or LoadSources runs. Setting
    // the same source again does not ask for a reload.
    m_sourcePending = true;
}

bool Actor::IsVisibleInHierarchy() const
{
    for (const Actor* actor = this; actor; actor = actor->m_parent)
        if (!actor->IsVisible())
            return false;
    return true;
}

bool Actor::HitTest(const Vector2& point) const
{
    if (!IsVisibleInHierarchy())
        return false;
    // The state is built from the root down to the parent, then this actor's own is computed on
    // top, so the point is tested against the same state that drawing would use.
    const RenderState parent = m_parent ? m_parent->GetWorldRenderState() : RenderState();
    return HitTestSelf(ComputeRenderState(parent), point);
}

Matrix32 Actor::GetWorldTransform() const
{
    // Starts with the local transform and multiplies each ancestor's on the right, nearest parent
    // first.
    Matrix32 result = GetLocalTransform();
    for (const Actor* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        result = result * ancestor->GetLocalTransform();
    return result;
}

RenderState Actor::GetWorldRenderState() const
{
    return ComputeRenderState(m_parent ? m_parent->GetWorldRenderState() : RenderState());
}

void Actor::RenderStandalone()
{
    // Looks only at this actor's own visibility, so it is drawn even when an ancestor is hidden.
    if (IsVisible())
        Render(ComputeRenderState(m_parent ? m_parent->GetWorldRenderState() : RenderState()));
}

// Creates an instance of the actual class, not just an Actor, and copies the whole subtree into
// it. The copy has no parent and belongs to the caller.
Actor* Actor::Clone() const
{
    Actor* copy = static_cast<Actor*>(GetClassInfo()->CreateInstance());
    copy->CopyFrom(*this);
    return copy;
}

// Despite its name this moves the children: the source is left without any. The actor's previous
// children are cleared first, and each one moved gets tag 0.
void Actor::CopyChildrenFrom(Actor& source)
{
    m_children.Clear();
    const uint32_t count = source.m_children.GetCount();
    // A copy rather than a reference, taken before the children are moved.
    const std::string sourceBase = source.GetBasePath();
    const bool rebase = GetBasePath() != sourceBase;
    m_children.Resize(count);
    // Taken from the end, so that each removal leaves the lower indices unchanged and every child
    // lands at its old position.
    for (uint32_t i = count; i-- > 0;) {
        Actor* child = source.m_children.RemoveAt(i);
        if (!child)
            continue;
        // Children that relied on the source for their folder get it as their own, so relative
        // paths still lead to the same files under the new parent.
        if (rebase)
            child->SetBasePath(sourceBase);
        m_children.Set(i, child, 0);
    }
}

// Deletion queue ------------------------------------------------------------------------------

bool Actor::IsQueuedForDeletion() const
{
    // An actor alone in the queue has neither neighbour, so the head has to be compared as well.
    return m_previousQueued || m_nextQueued || s_deletionHead == this;
}

// Adds at the head, so the actor queued last is handled first. Queueing it a second time changes
// nothing.
void Actor::QueueForDeletion()
{
    if (IsQueuedForDeletion())
        return;
    m_nextQueued = s_deletionHead;
    if (s_deletionHead)
        s_deletionHead->m_previousQueued = this;
    s_deletionHead = this;
}

void Actor::RemoveFromDeletionQueue()
{
    if (!IsQueuedForDeletion())
        return;
    if (m_previousQueued)
        m_previousQueued->m_nextQueued = m_nextQueued;
    else
        s_deletionHead = m_nextQueued;
    if (m_nextQueued)
        m_nextQueued->m_previousQueued = m_previousQueued;
    m_previousQueued = nullptr;
    m_nextQueued = nullptr;
}

void Actor::DeleteQueuedActors()
{
    // The queue deletes what it takes from a parent's children. A root belongs to whoever holds
    // it (the application's root and skin scenes, the cursor scenes, a loaded scene held by its
    // caller): it only leaves the queue.
    while (Actor* actor = s_deletionHead) {
        // Either branch takes the actor out of the queue, the deletion through its destructor, so
        // the head moves on and the loop ends.
        if (actor->m_parent)
            delete actor;
        else
            actor->RemoveFromDeletionQueue();
    }
}

// Paths and sub-scenes ------------------------------------------------------------------------

void Actor::LoadPendingSource()
{
    if (!m_sourcePending)
        return;
    // Cleared before loading, so that a load which fails is not tried again on every call.
    m_sourcePending = false;
    LoadSources();
}

void Actor::LoadSources()
{
    // An actor with a source is not searched further down: its children are replaced from the
    // file, and LoadActor has already loaded the scenes named in there.
    if (!m_source.empty()) {
        LoadSource();
        return;
    }
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        if (Actor* child = m_children.Get(i))
            child->LoadSources();
}

namespace {

// The scene files being loaded, innermost last: a file met again is a cycle.
std::set<std::string>& ScenesBeingLoaded()
{
    static std::set<std::string> scenes;
    return scenes;
}

// Keeps a path in the set for exactly as long as its file is being loaded, and takes it out again
// even when the reading ends in an exception.
class SceneLoadGuard {
public:
    explicit SceneLoadGuard(const std::string& path) : m_path(path) { ScenesBeingLoaded().insert(path); }
    ~SceneLoadGuard() { ScenesBeingLoaded().erase(m_path); }
    SceneLoadGuard(const SceneLoadGuard&) = delete;
    SceneLoadGuard& operator=(const SceneLoadGuard&) = delete;

private:
    std::string m_path;
};

} // namespace

void Actor::LoadSource()
{
    if (!m_container || m_source.empty())
        return;
    m_sourcePending = false;
    // The old content goes before the file is looked up, so a source that does not exist leaves
    // the actor empty and raises no error.
    m_children.Clear();
    m_markers.Clear();
    const std::string path = ResolvePath(m_source);
    // A scene that holds itself is damaged content like any other: whoever reads it can name
    // what it was reading for.
    if (ScenesBeingLoaded().count(path))
        QEL_FAIL_ARCHIVE_READ(Sprintf("Cyclic dependency of scenes has detected: %s", ShownInMessage(path).c_str()));
    std::unique_ptr<Actor> loaded;
    if (BundleSystem::Instance().Exists(path, 1)) {
        // Stays in force while LoadActor loads the nested sources, which is how a cycle is
        // noticed. A file opened by LoadActor directly is not in the set: if a names b and b names
        // a, opening a fails when b is met for the second time.
        SceneLoadGuard guard(path);
        loaded.reset(LoadActor(path));
    }
    if (!loaded)
        return;
    ApplySizeTo(loaded.get());
    // Only markers and children are taken from the loaded actor. Its name, tag and other
    // properties are dropped with it, so this actor keeps its own.
    CopyMarkersFrom(loaded->m_markers);
    CopyChildrenFrom(*loaded);
}

// A path starting with # comes back untouched. A leading slash or backslash is removed and the
// rest counts from the root, so "/ui/a.scene" ignores the base path. Everything else is relative
// to the nearest base path, unless that is the root's.
std::string Actor::ResolvePath(const std::string& path) const
{
    if (path.empty())
        return path;
    if (path[0] == '#')
        return path;
    if (path[0] == '/' || path[0] == '\\')
        return FileSystem::NormalizePath(path.substr(1));
    const std::string& base = GetBasePath();
    if (base == RootBasePath)
        return FileSystem::NormalizePath(path);
    return FileSystem::CombinePath(base, path);
}

// Returns the nearest base path going up the tree. The reference points into the actor that owns
// it, so it lasts only as long as that actor and its path do.
const std::string& Actor::GetBasePath() const
{
    const Actor* actor = this;
    // The root's own, empty or not, when nothing below it has one.
    while (actor->m_basePath.empty() && actor->m_parent)
        actor = actor->m_parent;
    return actor->m_basePath;
}

void Actor::SetBasePath(const std::string& path)
{
    m_basePath = path;
    // Has the whole subtree resolve its paths again, since descendants without a base path of
    // their own take this one.
    UpdatePaths();
}

// Copies --------------------------------------------------------------------------------------

void Actor::CopyMarkersFrom(const MarkerCollection& source)
{
    // The source must not be this actor's own collection, which would be emptied here before it
    // was read; Assign returns early for that case.
    m_markers.Clear();
    m_markers.Reserve(source.GetCount());
    for (const auto& entry : source) {
        if (!entry.item)
            continue;
        Marker* marker = new Marker;
        marker->CopyValues(*entry.item);
        m_markers.Add(marker, 0);
    }
}

// Takes over everything but the children and the place in the tree. One of the two classes must
// derive from the other, and only the properties that GetCopiedProperties selects for the pair are
// copied.
void Actor::Assign(const Actor& source)
{
    const ClassInfo* mine = GetClassInfo();
    const ClassInfo* theirs = source.GetClassInfo();
    QEL_ASSERT_MSG(theirs->IsKindOf(mine) || mine->IsKindOf(theirs),
                   Sprintf("Can't assign %s to %s", theirs->GetName().c_str(), mine->GetName().c_str()));
    // From itself there is nothing to take, and the markers and animators would be emptied before
    // they were copied.
    if (&source == this)
        return;
    // The base path first: properties holding paths (textures) resolve against it as they are
    // set, and do not have to again below.
    m_basePath = source.GetBasePath();
    for (PropertyInfo* property : mine->GetCopiedProperties(*theirs))
        property->CopyValue(&source, this);
    m_container = source.m_container;
    m_localizable = source.m_localizable;
    m_animators.CopyFrom(source.m_animators);
    CopyMarkersFrom(source.m_markers);
    // Set directly instead of through Play or SetTime, so copying neither fires markers nor poses
    // children.
    m_time = source.m_time;
    m_playing = source.m_playing;
    m_lastFiredFrame = source.m_lastFiredFrame;
    m_attributes = source.m_attributes;
    // Comes after the properties, because copying Source through SetSource can raise this flag.
    // With the source's own value, a copy of an actor already loaded does not load its scene
    // again.
    m_sourcePending = source.m_sourcePending;
    UpdatePaths();
}

// Assigns this actor and then builds a deep copy of every child, each in its original class.
// Positions and tags are kept, and so are empty entries.
void Actor::CopyFrom(const Actor& source)
{
    if (&source == this)
        return;
    Assign(source);
    const uint32_t count = source.m_children.GetCount();
    m_children.Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Actor* original = source.m_children.Get(i);
        if (!original) {
            m_children.Set(i, nullptr, source.m_children.GetTag(i));
            continue;
        }
        Actor* copy = static_cast<Actor*>(original->GetClassInfo()->CreateInstance());
        copy->CopyFrom(*original);
        // Inserted only once its own subtree is complete; this is the step that gives the copy its
        // parent.
        m_children.Set(i, copy, source.m_children.GetTag(i));
    }
    // Each copied child resolved its paths against the base path it keeps under this actor, so
    // the tree needs them resolved again only when an override of Assign changed this one's.
    if (const std::string& base = source.GetBasePath(); m_basePath != base) {
        m_basePath = base;
        UpdatePaths();
    }
}

// Hooks ---------------------------------------------------------------------------------------

void Actor::SetParent(Actor* parent)
{
    m_parent = parent;
    // An actor with its own base path resolves the same way under any parent, so only one that
    // inherits its path has to do it again.
    if (m_basePath.empty())
        UpdatePaths();
}

// Reaches only the children visible at this moment. The base class holds no resources of its own
// and merely passes the call down, as ReleaseResources does.
void Actor::AcquireResources()
{
    for (const auto& entry : m_children)
        if (entry.item && entry.tag == 0 && entry.item->IsVisible())
            entry.item->AcquireResources();
}

void Actor::ReleaseResources()
{
    for (const auto& entry : m_children)
        if (entry.item && entry.tag == 0 && entry.item->IsVisible())
            entry.item->ReleaseResources();
}

bool Actor::HitTestSelf(const RenderState&, const Vector2&) const
{
    return false;
}

// Asks the children first to last and takes the first non-zero answer. Render draws last to first,
// so the child drawn on top is asked first.
int Actor::GetCursorAt(const RenderState& state, int pointer, const Vector2& point)
{
    for (const auto& entry : m_children) {
        if (!entry.item || entry.tag != 0 || !entry.item->IsVisible())
            continue;
        if (const int cursor = entry.item->GetCursorAt(entry.item->ComputeRenderState(state), pointer, point))
            return cursor;
    }
    return 0;
}

// The base actor adds nothing to the state it inherits, just as its local transform is the
// identity, so a plain actor works as a group for its children.
RenderState Actor::ComputeRenderState(const RenderState& parent) const
{
    return parent;
}

Matrix32 Actor::GetLocalTransform() const
{
    return Matrix32::Identity();
}

void Actor::Render(const RenderState& state)
{
    // Drawn last to first, so the child at index 0 ends up on top. SubmitToRenderList keeps the
    // same order, and GetCursorAt depends on it.
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        Actor* child = m_children.Get(i);
        if (child && m_children.GetTag(i) == 0 && child->IsVisible())
            child->Render(child->ComputeRenderState(state));
    }
}

void Actor::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    for (uint32_t i = m_children.GetCount(); i-- > 0;) {
        Actor* child = m_children.Get(i);
        if (child && m_children.GetTag(i) == 0 && child->IsVisible())
            child->SubmitToRenderList(child->ComputeRenderState(state), list);
    }
}

// Reaches every child whatever its tag or visibility, because a hidden one may be shown later and
// needs correct paths by then.
void Actor::UpdatePaths()
{
    for (const auto& entry : m_children)
        if (entry.item)
            entry.item->UpdatePaths();
}

bool Actor::IsVisible() const
{
    return !(s_toolMode && (m_attributes & HiddenInTool));
}

void Actor::ApplySizeTo(Actor*)
{
}

// Loading -------------------------------------------------------------------------------------

namespace {

// The actor of a scene file, whose top object must be of the class required: another class is the
// reader's error, the refusal and what the file holds, at the line of its class name.
std::unique_ptr<Actor> ReadActorFile(const std::string& path, const ClassInfo& required, const std::string& refusal)
{
    ITextFileArchive archive(path);
    // Moves to the first word of the file, so that an error about the class points at its name and
    // not at blank lines before it.
    archive.GetLexer().SkipWhitespace();
    const ClassInfo* info = archive.PeekClass();
    if (info && !info->IsKindOf(&required))
        QEL_FAIL_ARCHIVE_READ(archive.DescribeError(refusal + ": the file holds a " + info->GetName() + ", not a " +
                                                    required.GetName()));
    std::unique_ptr<Object> object(ReadObject(archive));
    // The plain cast rests on the class check above, so the class required must itself be Actor or
    // derive from it.
    return std::unique_ptr<Actor>(static_cast<Actor*>(object.release()));
}

std::unique_ptr<Actor> ReadActorFile(const std::string& path)
{
    return ReadActorFile(path, Actor::StaticClassInfo(), "Scene file holds no actor");
}

} // namespace

Actor* LoadActor(const std::string& path)
{
    return LoadActorOf(path, Actor::StaticClassInfo(), "Scene file holds no actor");
}

Actor* LoadActorOf(const std::string& path, const ClassInfo& required, const std::string& refusal)
{
    std::unique_ptr<Actor> actor = ReadActorFile(path, required, refusal);
    // The base path has to be there before the sources are loaded, as relative ones resolve
    // against the folder of this file. The actor returned belongs to the caller.
    actor->SetBasePath(FileSystem::GetDirectoryPart(path));
    actor->LoadSources();
    return actor.release();
}

Actor* LoadActor(const std::string& folder, const std::string& file)
{
    return LoadActor(FileSystem::CombinePath(folder, file));
}

// Fills an existing actor from a file, keeping its identity and its place in the tree. The class
// of the file's actor must be related to this one's, as Assign requires.
void LoadActorInto(Actor& actor, const std::string& path)
{
    std::unique_ptr<Actor> loaded = ReadActorFile(path);
    actor.Assign(*loaded);
    actor.CopyChildrenFrom(*loaded);
    // Set after the children have moved in, so that they resolve their paths against the file's
    // folder through this actor before their scenes are loaded.
    actor.SetBasePath(FileSystem::GetDirectoryPart(path));
    actor.LoadSources();
}

void LoadActorInto(Actor& actor, const std::string& folder, const std::string& file)
{
    LoadActorInto(actor, FileSystem::CombinePath(folder, file));
}

// Each call needs a matching EndRender, which pops the matrix pushed here. The blending chosen is
// not restored there, so it stays until something sets it again.
void Actor::BeginRender(const RenderState& state)
{
    PlatformRenderer& renderer = RendererSubsystem::Get();
    renderer.PushMatrix(false);
    renderer.MultiplyWorldMatrix(state.matrix);
    // Blending is switched off only for an opaque mode at full alpha; an opaque actor faded to
    // alpha 128 still goes through its blend mode.
    if (state.blendMode == BlendMode::Opaque && state.color.GetAlpha() == 255)
        renderer.EnableAlphaBlending(false);
    else
        SetRendererBlendMode(state.blendMode);
}

void Actor::EndRender()
{
    RendererSubsystem::Get().PopMatrix(false);
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Marker);
QEL_REGISTER_CLASS(Qel::Actor);
