/*
 * Walks a level's text once, front to back, and hands layers and objects to a receiver as it goes.
 * One archive sits on one stream for the reader's life, so ReadLayers has to run first, then
 * either ReadObjects or CountObjectsWithText, which both consume the object list from where the
 * archive stands. ReadLayers fills m_graphics and m_layers, and PlaceGraphics joins the two by
 * index. The reading steps run inside Recoverably, so archive errors leave them as LevelFileError.
 */
#include "src/Common/LevelFileReader.h"

#include "src/Common/Layer.h"
#include "src/Common/Pixels.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

namespace {

std::unique_ptr<Qel::FileStream> OpenLevelFile(const std::string& path)
{
    // The constructor opens the file outside Recoverably, so a missing file is turned into a
    // LevelFileError here.
    if (!Qel::FileExists(path))
        throw LevelFileError("Failed to create file stream (\"" + path + "\"): the file does not exist");
    return std::make_unique<Qel::FileStream>(path, Qel::ModeRead | Qel::ModeShareRead);
}

// Runs a step of reading with bad content thrown as an archive error, which becomes a
// LevelFileError with the same message.
template <class Step>
auto Recoverably(Step step) -> decltype(step())
{
    try {
        // The guard lasts for the step only. A LevelFileError thrown inside the step is no
        // ArchiveError, so it passes the handler unchanged.
        Qel::RecoverableArchiveErrors recoverable;
        return step();
    } catch (const Qel::ArchiveError& error) {
        throw LevelFileError(error.what());
    }
}

} // namespace

// Members are initialised in the order the class declares them: m_file must exist before m_stream
// binds to it, and m_stream and m_name before the archive takes them.
LevelFileReader::LevelFileReader(const std::string& path)
    : m_file(OpenLevelFile(path)), m_stream(*m_file), m_name(path),
      m_archive(std::make_unique<Qel::ITextArchive>(m_stream, m_name))
{
}

LevelFileReader::LevelFileReader(Qel::Stream& stream, const std::string& name)
    : m_stream(stream), m_name(name), m_archive(std::make_unique<Qel::ITextArchive>(m_stream, m_name))
{
}

LevelFileReader::~LevelFileReader()
{
    // The reader lets go of the stream before the file closes.
    m_archive.reset();
}

void LevelFileReader::Fail(const std::string& message)
{
    throw LevelFileError(m_archive->DescribeError(message));
}

Layer& LevelFileReader::ReadLayers(LevelFileReceiver& receiver)
{
    return Recoverably([&]() -> Layer& {
        Qel::ITextArchive& archive = *m_archive;

        // The layers' graphics: one child scene per layer, in layer order. Errors about a class
        // name the line the name stands on.
        archive.GetLexer().SkipWhitespace();
        // Peeking leaves the name in place for m_graphics->Read to take.
        const std::string className = archive.PeekClassName();
        if (className != Qel::Scene::StaticClassInfo().GetName())
            Fail("Class name mismatch: the level's graphics are a " + Qel::ShownInMessage(className) + ", not a " +
                 Qel::Scene::StaticClassInfo().GetName());
        m_graphics = std::make_unique<Qel::Scene>();
        m_graphics->Read(archive);

        // The layer records, each read by its layer straight from the stream with its tile grid.
        archive.BeginCollection();
        while (!archive.IsCollectionEnd()) {
            archive.BeginItem();
            auto layer = std::make_unique<Layer>();
            Layer* added = layer.get();
            // Ownership moves before the record is read, so a record that throws leaves its layer
            // with the receiver. The raw pointer is taken first because the move empties the
            // unique_ptr, and m_layers relies on the receiver keeping the layer alive.
            receiver.AddLayer(std::move(layer));
            m_layers.push_back(added);
            // The layer reads from the stream itself, where the archive stands.
            archive.GetLexer().ReleaseStream();
            added->Read(m_stream, m_name);
            archive.EndItem();
        }
        archive.EndCollection();

        Layer* main = nullptr;
        for (size_t i = 0; i < m_layers.size(); ++i) {
            PlaceGraphics(*m_layers[i], i, receiver);
            // A later Main replaces an earlier one: with Main on layers 0 and 2, layer 2 is
            // returned.
            if (m_layers[i]->IsMain())
                main = m_layers[i];
        }
        m_graphics.reset();
        if (!main)
            Fail("Level must have a main layer!\n");
        return *main;
    });
}

void LevelFileReader::PlaceGraphics(Layer& layer, size_t i, LevelFileReceiver& receiver)
{
    const Qel::ActorCollection& scenes = m_graphics->GetChildren();
    // Surplus scenes are ignored, but a missing or null one is an error. With 3 layers and 2
    // scenes, i = 2 fails and the message says layer 3 of 3.
    if (i >= scenes.GetCount() || !scenes.Get(uint32_t(i)))
        Fail(Qel::Sprintf("Index out of bounds: the level's graphics have no scene for layer %zu of %zu", i + 1,
                          m_layers.size()));
    layer.GetLevelGraphics()->CopyChildrenFrom(*scenes.Get(uint32_t(i)));
    for (const auto& entry : layer.GetLevelGraphics()->GetChildren()) {
        auto* graphic = Qel::DynamicCast<Qel::Graphic>(entry.item);
        if (!graphic && entry.item && receiver.RefusesNonGraphics())
            throw LevelFileError(Qel::Sprintf("Level graphics must be graphics: layer %zu holds a %s\n File: %s", i + 1,
                                              entry.item->GetClassInfo()->GetName().c_str(), m_name.c_str()));
        if (!graphic)
            continue;
        // At 256 pixels to a game unit, a file position of x = 512 becomes 2.
        graphic->SetPosition(Pixels::ToGameUnits(graphic->GetPosition()));
        graphic->SetBasePath(Qel::Actor::RootBasePath);
        try {
            graphic->LoadSources();
        } catch (const Qel::ArchiveError& error) {
            // A damaged scene that a graphic takes its content from names the level too.
            throw LevelFileError(std::string(error.what()) + "\n Read for the graphic \"" +
                                 Qel::ShownInMessage(graphic->GetName()) + "\" of layer " + std::to_string(i + 1) +
                                 "\n File: " + m_name);
        }
        graphic->PlayFromFrame(0);
        // Called last, so the receiver can replace the start at frame 0 with one of its own.
        receiver.StartGraphic(*graphic);
    }
}

void LevelFileReader::ReadObjects(LevelFileReceiver& receiver)
{
    Recoverably([&] {
        Qel::ITextArchive& archive = *m_archive;
        archive.BeginCollection();
        while (!archive.IsCollectionEnd()) {
            archive.BeginItem();
            archive.GetLexer().SkipWhitespace();
            const std::string name = archive.PeekClassName();
            const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(name);
            // Both refusals come before MakeObject, which is promised a registered, concrete
            // class.
            if (!info)
                Fail("Unregistered class: " + Qel::ShownInMessage(name));
            if (info->IsAbstract())
                Fail("Attempt to instantiate abstract class " + name);
            std::unique_ptr<Qel::Object> object = receiver.MakeObject(*info);
            if (!object)
                Fail("ReadCollectionFromArchive failed: invalid collection item class " + name);
            if (const std::string warning = receiver.ObjectWarning(*object); !warning.empty())
                Qel::Trace(archive.DescribeError(warning) + "\n");
            archive.BeginObject();
            object->ReadFields(archive);
            archive.EndObject();
            // Handed over only once its fields are read; if reading throws, the unfinished object
            // is destroyed here and earlier ones stay with the receiver.
            receiver.AddObject(std::move(object));
            archive.EndItem();
        }
        archive.EndCollection();
    });
}

size_t LevelFileReader::CountObjectsWithText(std::string_view field)
{
    return Recoverably([&] {
        Qel::ITextArchive& archive = *m_archive;
        size_t count = 0;
        archive.BeginCollection();
        while (!archive.IsCollectionEnd()) {
            archive.BeginObject();
            // The last of the field's values is the object's, as when it is read.
            bool holds = false;
            std::string_view name;
            while (archive.ReadFieldNameOrEnd(name, field)) {
                // Assigning instead of accumulating means a field given first as "a" and then as
                // "" leaves holds false, so the object is not counted.
                if (name == field)
                    holds = !archive.ReadStringInPlace().empty();
                else
                    archive.SkipValue();
            }
            archive.EndObject();
            count += holds;
        }
        archive.EndCollection();
        return count;
    });
}

void LevelFileReader::ReadLayer(Layer& layer, Qel::Stream& stream, const std::string& fileName)
{
    // A static method has no archive member to describe a failure with, so the layer gets fileName
    // for its messages.
    Recoverably([&] { layer.Read(stream, fileName); });
}
