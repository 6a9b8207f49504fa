/*
 * Stands in as the receiver while the reader goes through the layers, then replays what arrived to
 * the real receiver. The constructor fills both lists through AddLayer and StartGraphic; HandTo
 * empties them and gives up the main layer. Object callbacks have no part in this and assert.
 */
#include "src/Game/LevelFileAhead.h"

#include "src/Common/Layer.h"
#include "src/Game/TexturePrefetch.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Object.h"

#include <utility>

LevelFileAhead::LevelFileAhead(const std::string& levelFile) : m_levelFile(levelFile), m_reader(levelFile)
{
    // The textures are decoded in the background from here on, as for the level's own reading.
    const TexturePrefetch prefetch;
    m_main = &m_reader.ReadLayers(*this);
}

LevelFileAhead::~LevelFileAhead() = default;

Layer& LevelFileAhead::HandTo(LevelFileReceiver& receiver)
{
    QEL_ASSERT_MSG(m_main, "The layers read ahead were handed over already");
    for (auto& layer : m_layers)
        receiver.AddLayer(std::move(layer));
    m_layers.clear();
    // These pointers refer into layers the receiver has just been given, so the layers must go
    // first.
    for (Qel::Graphic* graphic : m_graphics)
        receiver.StartGraphic(*graphic);
    m_graphics.clear();
    // Leaves m_main null, which is what the assertion above tests on a second call.
    return *std::exchange(m_main, nullptr);
}

void LevelFileAhead::AddLayer(std::unique_ptr<Layer> layer)
{
    m_layers.push_back(std::move(layer));
}

void LevelFileAhead::StartGraphic(Qel::Graphic& graphic)
{
    m_graphics.push_back(&graphic);
}

std::unique_ptr<Qel::Object> LevelFileAhead::MakeObject(const Qel::ClassInfo& /*info*/)
{
    QEL_ASSERT_MSG(false, "The objects are read by the level that takes the layers");
    return nullptr;
}

void LevelFileAhead::AddObject(std::unique_ptr<Qel::Object> /*object*/)
{
    QEL_ASSERT_MSG(false, "The objects are read by the level that takes the layers");
}
