/*
 * Wraps a texture in a node of an intrusive doubly linked list, whose head pointer lies outside
 * the nodes and is reached through m_list. Construction links the node at the head, a request for
 * the device texture moves it back there, and destruction unlinks it, so the longest unused one
 * drifts to the tail.
 */
#include "QelEngine/PyraSources/Common/ManagedTexture.h"

#include "QelEngine/Common/Log.h"

namespace Qel {

ManagedTexture::ManagedTexture(std::string key, std::unique_ptr<Texture> texture, ManagedTexture** list)
    : m_key(std::move(key)), m_texture(std::move(texture)), m_list(list)
{
    // The base class fields are copied once here; they do not follow later changes of the wrapped
    // texture.
    horizontalScale = m_texture->horizontalScale;
    verticalScale = m_texture->verticalScale;
    width = m_texture->GetWidth();
    height = m_texture->GetHeight();
    allocatedWidth = m_texture->GetAllocatedWidth();
    allocatedHeight = m_texture->GetAllocatedHeight();
    format = m_texture->GetFormat();
    LinkAtHead();
}

ManagedTexture::~ManagedTexture()
{
    Unlink();
}

void ManagedTexture::Detach()
{
    m_previous = m_next = nullptr;
    m_list = nullptr;
}

Host::Gpu::Texture* ManagedTexture::GetDeviceTexture()
{
    if (m_list && *m_list != this) {
        Unlink();
        LinkAtHead();
    }
    return m_texture->GetDeviceTexture();
}

int ManagedTexture::Release()
{
    if (m_references <= 0)
        QEL_PANIC("Attempt to release not referenced texture");
    return --m_references;
}

void ManagedTexture::LinkAtHead()
{
    // A sole item has no neighbours, so only the comparison with the head reveals that it is
    // already linked.
    if (m_previous || m_next || *m_list == this)
        QEL_PANIC("Item already present in the list");
    m_next = *m_list;
    if (m_next)
        m_next->m_previous = this;
    *m_list = this;
}

void ManagedTexture::Unlink()
{
    if (!m_list)
        return;
    if (m_previous)
        m_previous->m_next = m_next;
    else if (*m_list == this)
        *m_list = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    m_previous = m_next = nullptr;
}

void ReleaseTexture(ManagedTexture*& texture)
{
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
}

} // namespace Qel
