#pragma once
// While it lives, every texture path an actor resolves is decoded ahead in the background
// (TextureManager::PrefetchScope), where the game has a texture manager: what a level reads, it
// draws in its first frames.

#include "QelEngine/PyraSources/Common/TextureManager.h"

#include <optional>

class TexturePrefetch {
public:
    TexturePrefetch()
    {
        if (Qel::TextureManager* textures = Qel::TextureManager::InstanceIfExists())
            m_scope.emplace(*textures);
    }

private:
    std::optional<Qel::TextureManager::PrefetchScope> m_scope;
};
