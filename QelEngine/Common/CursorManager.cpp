#include "QelEngine/Common/CursorManager.h"

#include "QelEngine/Common/Graphic.h"

#include <algorithm>

namespace Qel {

CursorManager::~CursorManager()
{
    Clear();
}

int32_t CursorManager::RegisterCursor(const Graphic* scene)
{
    if (!scene)
        return 0;
    QEL_ASSERT_MSG(scene->GetMarkers().Find("Loop"), "Marker 'Loop' not found in cursor");
    QEL_ASSERT_MSG(scene->GetMarkers().Find("FadeOut"), "Marker 'FadeOut' not found in cursor");
    const int32_t id = m_nextId++;
    std::unique_ptr<Actor> clone(scene->Clone());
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
    m_registry.clear();
}

void CursorManager::SetActiveCursor(int pointer, int32_t id)
{
    if (pointer >= 0 && pointer < 4)
        m_activeIds[pointer] = id;
}

int32_t CursorManager::GetActiveCursor(int pointer) const
{
    return pointer >= 0 && pointer < 4 ? m_activeIds[pointer] : 0;
}

void CursorManager::Update(int32_t)
{
}

void CursorManager::AcquireResources()
{
}

void CursorManager::Render()
{
}

void CursorManager::ReleaseResources()
{
}

} // namespace Qel
