/*
 * Keeps a registry of cursor templates and, for each pointer, a list of playing clones of them.
 * SetActiveCursor starts the fade of the newest clone and appends a clone of the new template;
 * Update moves and advances the clones and removes those that have stopped; Render draws what is
 * left. Templates and clones are owned separately, so a template can go while its clone still
 * plays. For pointer 0 a new cursor is also handed to the application as the system cursor.
 */
#include "QelEngine/Common/CursorManager.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/InputSystem.h"
#include "QelEngine/Common/VirtualInputDevice.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <algorithm>
#include <cmath>

namespace Qel {

namespace {

const char* const SystemCursorName = "SystemCursor";
const char* const StandardCursorName = "StandardCursor";

// A click-point coordinate as the system takes it: a 16-bit integer, the fraction cut off.
int ToClickCoordinate(float value)
{
    // NaN and infinities are caught first and the range is clamped before the cast, since
    // converting a float that does not fit an int is undefined. So 7.9 gives 7, -7.9 gives -7 and
    // 40000 gives 32767.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
}

Vector2 PointerPosition(int pointer)
{
    return GetVirtualInputDevice(pointer)->GetPointerPosition();
}

void Hide(Graphic& cursor, const char* name)
{
    if (auto* part = DynamicCast<Graphic>(cursor.FindChild(name, true)))
        part->SetVisible(false);
}

} // namespace

CursorManager::~CursorManager()
{
    Clear();
}

// Templates -----------------------------------------------------------------------------------

int32_t CursorManager::RegisterCursor(const Graphic* scene)
{
    if (!scene)
        return 0;
    // Checked at registration because SetActiveCursor later plays both markers by name on the
    // clones.
    QEL_ASSERT_MSG(scene->GetMarkers().Find("Loop"), "Marker 'Loop' not found in cursor");
    QEL_ASSERT_MSG(scene->GetMarkers().Find("FadeOut"), "Marker 'FadeOut' not found in cursor");
    const int32_t id = m_nextId++;
    std::unique_ptr<Actor> clone(scene->Clone());
    // The clone keeps its owner until the cast is known to have worked, so a scene that is no
    // Graphic is deleted and not leaked. Its id is then stored with a null cursor, and FindCursor
    // answers null for it.
    std::unique_ptr<Graphic> cursor(DynamicCast<Graphic>(clone.get()));
    if (cursor)
        clone.release();
    m_registry.push_back({id, std::move(cursor)});
    return id;
}

void CursorManager::UnregisterCursor(int32_t id)
{
    if (id == 0)
        return;
    // Clones that are already playing are not touched and go on without their template.
    std::erase_if(m_registry, [id](const Entry& entry) { return entry.id == id; });
}

Graphic* CursorManager::FindCursor(int32_t id) const
{
    if (id == 0)
        return nullptr;
    const auto found = std::find_if(m_registry.begin(), m_registry.end(),
                                    [id](const Entry& entry) { return entry.id == id; });
    return found != m_registry.end() ? found->cursor.get() : nullptr;
}

void CursorManager::Clear()
{
    for (CursorList& cursors : m_pointerCursors)
        cursors.clear();
    m_registry.clear();
}

// The cursors of the pointers -------------------------------------------------------------------

int32_t CursorManager::GetActiveCursor(int pointer) const
{
    return IsValidPointer(pointer) ? m_activeIds[size_t(pointer)] : 0;
}

const std::vector<std::unique_ptr<Graphic>>& CursorManager::GetCursorScenes(int pointer) const
{
    // The function returns a reference, so an invalid pointer needs an empty list that outlives
    // the call.
    static const CursorList none;
    return IsValidPointer(pointer) ? m_pointerCursors[size_t(pointer)] : none;
}

void CursorManager::SetActiveCursor(int pointer, int32_t id)
{
    // An unchanged id returns here, so calling this every frame does not restart the running
    // animation.
    if (!IsValidPointer(pointer) || id == m_activeIds[size_t(pointer)])
        return;
    m_activeIds[size_t(pointer)] = id;
    CursorList& cursors = m_pointerCursors[size_t(pointer)];
    if (!cursors.empty())
        cursors.back()->PlayMarker("FadeOut");

    const Graphic* cursorTemplate = FindCursor(id);
    // For 0 or an unknown id the old cursor still fades out and the id is still recorded; no new
    // one starts.
    if (!cursorTemplate)
        return;
    std::unique_ptr<Graphic> cursor(static_cast<Graphic*>(cursorTemplate->Clone()));
    if (pointer == 0)
        ShowSystemCursor(*cursor);
    // The scene is placed and updated by zero milliseconds before it joins the list, so it is at
    // the pointer without waiting for the next Update.
    cursor->PlayMarker("Loop");
    cursor->SetPosition(PointerPosition(pointer));
    cursor->InvalidateTransform();
    cursor->Update(0);
    cursors.push_back(std::move(cursor));
}

void CursorManager::ShowSystemCursor(Graphic& cursor)
{
    Application* application = Application::InstanceIfExists();
    if (!application)
        return;
    // Mode off and a missing image both leave this null and take the same path below.
    auto* image = m_systemCursorMode ? DynamicCast<Image>(cursor.FindChild(SystemCursorName, true)) : nullptr;
    if (!image) {
        application->SetCursor("", 0, 0);
        return;
    }
    // The system draws this picture; the scene's own copy stays hidden.
    image->SetVisible(false);
    const std::string key = TextureManager::GetTextureKey(image->ResolvePath(image->GetTexturePath()));
    const Vector2& size = image->GetSize();
    const Vector2& pivot = image->GetPivot();
    // The pivot is a fraction of the size: a 32 x 32 image with the pivot (0.25, 0.5) has its
    // click point at (8, 16).
    application->SetCursor(key, ToClickCoordinate(size.x * pivot.x), ToClickCoordinate(size.y * pivot.y));
}

void CursorManager::Update(int32_t milliseconds)
{
    for (int pointer = 0; pointer < PointerCount; ++pointer) {
        CursorList& cursors = m_pointerCursors[size_t(pointer)];
        if (cursors.empty())
            continue;
        const Vector2 position = PointerPosition(pointer);
        // The index is not advanced in the loop header: after an erase the next cursor has moved
        // into slot i and must not be skipped.
        for (size_t i = 0; i < cursors.size();) {
            Graphic& cursor = *cursors[i];
            cursor.SetPosition(position);
            cursor.InvalidateTransform();
            cursor.Advance(milliseconds);
            // Hidden after Advance, so this has the last word if the animation changed the
            // visibility. "SystemCursor" is hidden in both modes, "StandardCursor" only in system
            // cursor mode.
            Hide(cursor, SystemCursorName);
            if (m_systemCursorMode)
                Hide(cursor, StandardCursorName);
            // A cursor whose fade has reached its stop is done.
            if (cursor.IsPlaying())
                ++i;
            else
                cursors.erase(cursors.begin() + std::ptrdiff_t(i));
        }
    }
}

void CursorManager::AcquireResources()
{
    for (CursorList& cursors : m_pointerCursors)
        for (const auto& cursor : cursors)
            if (cursor->IsVisible())
                cursor->AcquireResources();
}

void CursorManager::ReleaseResources()
{
    // The same visibility test as in AcquireResources, so the two calls match as long as no cursor
    // is shown or hidden between them.
    for (CursorList& cursors : m_pointerCursors)
        for (const auto& cursor : cursors)
            if (cursor->IsVisible())
                cursor->ReleaseResources();
}

void CursorManager::Render()
{
    for (int pointer = 0; pointer < PointerCount; ++pointer) {
        const CursorList& cursors = m_pointerCursors[size_t(pointer)];
        // The cursors of an inactive pointer are not drawn, but Update still advances them and
        // their fades can finish.
        if (cursors.empty() || !GetVirtualInputDevice(pointer)->IsActive())
            continue;
        // Older, fading cursors first: the active one is drawn on top.
        for (const auto& cursor : cursors)
            cursor->RenderStandalone();
    }
}

} // namespace Qel
