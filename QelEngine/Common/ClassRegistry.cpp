#include "QelEngine/Common/ClassRegistry.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/Log.h"

namespace Qel {

ClassRegistry& ClassRegistry::Instance()
{
    static ClassRegistry registry;
    return registry;
}

const ClassInfo* ClassRegistry::FindClass(std::string_view name) const
{
    const ClassInfo* const* info = m_index.Find(name);
    return info ? *info : nullptr;
}

void ClassRegistry::Reindex()
{
    ++m_generation;
    m_index.Reset(m_classes.size());
    for (const auto& [name, info] : m_classes)
        m_index.Insert(name, info);
}

const ClassInfo* ClassRegistry::GetClass(const std::string& name) const
{
    const ClassInfo* info = FindClass(name);
    if (!info)
        QEL_PANIC("Unknown class: " + name);
    return info;
}

void ClassRegistry::Register(const ClassInfo* info)
{
    m_classes[info->GetName()] = info;
    Reindex();
}

void ClassRegistry::Unregister(const ClassInfo* info)
{
    const auto it = m_classes.find(info->GetName());
    if (it == m_classes.end())
        return;
    QEL_ASSERT(it->second == info);
    m_classes.erase(it);
    Reindex();
}

} // namespace Qel
