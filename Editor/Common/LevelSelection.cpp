/*
 * Keeps the selected graphics and their layer as plain pointers that it does not own, so Prune has
 * to run after items leave the level and before the pointers are used again.
 */
#include "Editor/Common/LevelSelection.h"

#include "Editor/Common/LevelDocument.h"
#include "src/Common/Layer.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/Scene.h"

#include <algorithm>

bool LevelSelection::Contains(const Qel::Graphic* graphic) const
{
    return std::find(m_graphics.begin(), m_graphics.end(), graphic) != m_graphics.end();
}

void LevelSelection::Add(Qel::Graphic* graphic, Layer* layer)
{
    if (!Contains(graphic))
        m_graphics.push_back(graphic);
    m_layer = layer;
}

void LevelSelection::Clear()
{
    m_graphics.clear();
    m_layer = nullptr;
}

void LevelSelection::Prune(const LevelDocument& document)
{
    // The layer may be gone already, so its address is only compared until the document is known
    // to hold it.
    bool found = false;
    for (size_t i = 0; i < document.GetLayerCount(); ++i)
        found = found || document.GetLayer(i) == m_layer;
    if (!found) {
        Clear();
        return;
    }
    const Qel::ActorCollection& children = m_layer->GetLevelGraphics()->GetChildren();
    std::erase_if(m_graphics, [&](Qel::Graphic* graphic) { return children.IndexOf(graphic) < 0; });
    // Keeps the rule that no graphics means no layer.
    if (m_graphics.empty())
        m_layer = nullptr;
}
