#include "src/Common/LevelFileWriter.h"

#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Stream.h"

#include <memory>
#include <string_view>

namespace {

void WriteText(Qel::Stream& stream, std::string_view text)
{
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
}

} // namespace

void WriteLevelFile(Qel::Stream& stream, const Qel::Scene& layerGraphics, std::span<const Layer* const> layers,
                    std::span<const Qel::Object* const> objects)
{
    {
        // A copy whose graphics stand where the file has them, in pixels.
        const std::unique_ptr<Qel::Actor> inPixels(layerGraphics.Clone());
        for (const auto& layer : inPixels->GetChildren()) {
            if (!layer.item)
                continue;
            for (const auto& entry : layer.item->GetChildren())
                if (auto* graphic = Qel::DynamicCast<Qel::Graphic>(entry.item))
                    graphic->SetPosition(Pixels::FromGameUnits(graphic->GetPosition()));
        }
        Qel::OTextArchive archive(stream, Qel::OTextArchive::ExactFloats);
        inPixels->Write(archive);
    }
    // Each layer writes its record and its grid's block straight into the stream; an archive
    // holds its text back until its outermost value is complete, so the list's brackets are
    // written straight into the stream too, as an archive at column 0 would write them.
    if (layers.empty()) {
        WriteText(stream, "[ ]");
    } else {
        WriteText(stream, "[\n");
        for (const Layer* layer : layers)
            layer->Write(stream);
        WriteText(stream, "]");
    }
    // A key is left out when it tells a reader no more than its default (OTextArchive::WriteProperty)
    // and written when it does: either way the file reads back as a level that writes the same bytes.
    Qel::OTextArchive archive(stream, 0);
    archive.BeginCollection(!objects.empty());
    for (const Qel::Object* object : objects) {
        archive.BeginItem();
        object->Write(archive);
        archive.EndItem();
    }
    archive.EndCollection();
}
