/*
 * Loads a scene file on the first request for its path and answers later requests from the map.
 * Get looks the path up, has ReadScene build the scene if there is no entry, measures it and
 * stores the result, a null entry included. Entries are not erased, so a returned pointer holds as
 * long as the cache does.
 */
#include "Editor/Common/SceneCache.h"

#include "Editor/Common/LevelGraphics.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/ITextFileArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/Utils.h"

namespace {

std::unique_ptr<Qel::Scene> ReadScene(const std::string& path)
{
    if (!Qel::FileExists(path)) {
        Qel::Trace("Scene file not found: " + path + "\n");
        return nullptr;
    }
    try {
        Qel::RecoverableArchiveErrors recoverable;
        // Owns the root until it proves to be a scene, so that a root of another class is freed on
        // the early return.
        std::unique_ptr<Qel::Object> object;
        {
            Qel::ITextFileArchive archive(path);
            object.reset(Qel::ReadObject(archive));
        }
        auto* scene = Qel::DynamicCast<Qel::Scene>(object.get());
        if (!scene) {
            Qel::Trace("Scene file holds no scene: " + path + "\n");
            return nullptr;
        }
        object.release();
        std::unique_ptr<Qel::Scene> result(scene);
        // The base path is set before LoadSources, so that the sources are loaded with the scene
        // file's own directory in place.
        result->SetBasePath(Qel::FileSystem::GetDirectoryPart(path));
        result->LoadSources();
        return result;
    } catch (const Qel::ArchiveError& error) {
        Qel::Trace(std::string(error.what()) + "\n");
        return nullptr;
    }
}

} // namespace

SceneCache::SceneCache() = default;
// Defined here, where Qel::Scene is complete, because destroying the entries deletes scenes.
SceneCache::~SceneCache() = default;

const SceneCache::Entry* SceneCache::Get(const std::string& path)
{
    auto found = entries.find(path);
    if (found == entries.end()) {
        std::unique_ptr<Entry> entry;
        if (std::unique_ptr<Qel::Scene> scene = ReadScene(path)) {
            // Advanced by no time before the bounds are measured and the scene is handed to the
            // entry.
            scene->Advance(0);
            entry = std::make_unique<Entry>();
            entry->bounds = GetGraphicBounds(*scene);
            entry->scene = std::move(scene);
        }
        found = entries.emplace(path, std::move(entry)).first;
    }
    return found->second.get();
}
