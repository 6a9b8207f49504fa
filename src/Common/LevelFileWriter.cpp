#include "src/Common/LevelFileWriter.h"

#include "src/Common/Layer.h"

#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"

void WriteLevelFile(Qel::Stream& stream, const Qel::Scene& layerGraphics, std::span<const Layer* const> layers,
                    std::span<const Qel::Object* const> objects)
{
    Qel::OTextArchive archive(stream, 0);
    layerGraphics.Write(archive);
    // Each layer writes its record and its grid's block straight into the stream.
    archive.BeginCollection(!layers.empty());
    for (const Layer* layer : layers) {
        archive.BeginItem();
        layer->Write(stream);
        archive.EndItem();
    }
    archive.EndCollection();
    archive.BeginCollection(!objects.empty());
    for (const Qel::Object* object : objects) {
        archive.BeginItem();
        object->Write(archive);
        archive.EndItem();
    }
    archive.EndCollection();
}
