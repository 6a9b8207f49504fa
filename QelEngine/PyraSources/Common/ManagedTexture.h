#pragma once
// The texture users hold: a counted proxy for a texture of the texture manager, linked into the
// manager's least-recently-used list. Drawing it (asking for its device texture) makes it the most
// recently used.

#include "QelEngine/PyraSources/Common/Texture.h"

#include <memory>
#include <string>

namespace Qel {

class ManagedTexture : public Texture {
public:
    // Takes the texture and links itself at the head of list; no references yet.
    ManagedTexture(std::string key, std::unique_ptr<Texture> texture, ManagedTexture** list);
    // Unlinks itself and deletes the texture.
    ~ManagedTexture() override;

    int GetMemorySize() const override { return m_texture->GetMemorySize(); }
    Host::Gpu::Texture* GetDeviceTexture() override;
    Color GetPixel(int x, int y) const override { return m_texture->GetPixel(x, y); }
    void AddBindingReference() override { AddRef(); }
    void ReleaseBindingReference() override { Release(); }

    int AddRef() { return ++m_references; }
    // Releasing more often than referenced is fatal. The last release does not unload.
    int Release();
    int GetReferenceCount() const { return m_references; }

    const std::string& GetKey() const { return m_key; }
    Texture& GetTexture() const { return *m_texture; }
    ManagedTexture* GetPrevious() const { return m_previous; }
    ManagedTexture* GetNext() const { return m_next; }
    // Leaves the list for good: the manager is going away while this texture is still held.
    void Detach();

private:
    void LinkAtHead();
    void Unlink();

    std::string m_key;
    std::unique_ptr<Texture> m_texture;
    ManagedTexture** m_list;
    ManagedTexture* m_previous = nullptr;
    ManagedTexture* m_next = nullptr;
    int m_references = 0;
};

// Releases the texture when there is one and forgets it.
void ReleaseTexture(ManagedTexture*& texture);

} // namespace Qel
