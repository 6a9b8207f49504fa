#include "QelEngine/Common/ClassRegistry.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/Log.h"

namespace Qel {

ClassRegistry& ClassRegistry::Instance()
{
    static ClassRegistry registry;
    return registry;
}

const ClassInfo* ClassRegistry::FindClass(const std::string& name) const
{
    const auto it = m_classes.find(name);
    return it == m_classes.end() ? nullptr : it->second;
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
}

void ClassRegistry::Unregister(const ClassInfo* info)
{
    const auto it = m_classes.find(info->GetName());
    if (it == m_classes.end())
        return;
    QEL_ASSERT(it->second == info);
    m_classes.erase(it);
}

} // namespace Qel
