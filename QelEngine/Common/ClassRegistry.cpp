/*
 * Keeps the reflected classes on an intrusive linked list and answers look-ups by name from tables
 * derived from that list. Register and Unregister edit the list and then call Changed, which moves
 * the generation on. FindClass and GetClasses each compare that generation with the one their own
 * table was built for, and rebuild from the list when they differ.
 */
#include "QelEngine/Common/ClassRegistry.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/Log.h"

namespace Qel {

ClassRegistry& ClassRegistry::Instance()
{
    static ClassRegistry registry;
    return registry;
}

// Returns the address of the pointer leading to the class, either m_first or a predecessor's
// m_nextRegistered, so callers can splice the class out without treating the head as a special
// case.
const ClassInfo** ClassRegistry::FindLink(std::string_view name)
{
    for (const ClassInfo** link = &m_first; *link; link = &(*link)->m_nextRegistered)
        if ((*link)->GetName() == name)
            return link;
    return nullptr;
}

const ClassInfo* ClassRegistry::FindClass(std::string_view name) const
{
    const uint64_t generation = m_generation.load(std::memory_order_relaxed);
    if (m_indexGeneration.load(std::memory_order_acquire) != generation) {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Checked again under the lock, since another thread may have built the index while this
        // one waited.
        if (m_indexGeneration.load(std::memory_order_relaxed) != generation) {
            size_t count = 0;
            for (const ClassInfo* info = m_first; info; info = info->m_nextRegistered)
                ++count;
            m_index.Reset(count);
            for (const ClassInfo* info = m_first; info; info = info->m_nextRegistered)
                m_index.Insert(info->GetName(), info);
            // Stored last, with release order: a thread whose acquire load sees this generation
            // also sees the filled index.
            m_indexGeneration.store(generation, std::memory_order_release);
        }
    }
    const ClassInfo* const* info = m_index.Find(name);
    return info ? *info : nullptr;
}

const ClassInfo* ClassRegistry::GetClass(const std::string& name) const
{
    const ClassInfo* info = FindClass(name);
    if (!info)
        QEL_PANIC("Unknown class: " + name);
    return info;
}

const std::map<std::string, const ClassInfo*, std::less<>>& ClassRegistry::GetClasses() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    const uint64_t generation = m_generation.load(std::memory_order_relaxed);
    if (m_classesGeneration != generation) {
        m_classes.clear();
        for (const ClassInfo* info = m_first; info; info = info->m_nextRegistered)
            m_classes.emplace(info->GetName(), info);
        m_classesGeneration = generation;
    }
    return m_classes;
}

void ClassRegistry::Changed()
{
    m_generation.fetch_add(1, std::memory_order_relaxed);
}

void ClassRegistry::Register(const ClassInfo* info)
{
    if (const ClassInfo** link = FindLink(info->GetName())) {
        // Unlinking the old holder keeps names unique in the list, which the index and map rely
        // on.
        const ClassInfo* replaced = *link;
        *link = replaced->m_nextRegistered;
        replaced->m_nextRegistered = nullptr;
    }
    info->m_nextRegistered = m_first;
    m_first = info;
    Changed();
}

void ClassRegistry::Unregister(const ClassInfo* info)
{
    const ClassInfo** link = FindLink(info->GetName());
    if (!link)
        return;
    QEL_ASSERT(*link == info);
    *link = info->m_nextRegistered;
    info->m_nextRegistered = nullptr;
    Changed();
}

} // namespace Qel
