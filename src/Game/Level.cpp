#include "src/Game/Level.h"

#include "src/Game/Blocker.h"
#include "src/Game/RoamAttractor.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"

Level::Level()
{
    // The typed lists only point at objects the collections own.
    m_blockers.SetOwnsItems(false);
    m_roamAttractors.SetOwnsItems(false);
}

Level::~Level()
{
    m_objects.Clear();
    m_inactiveObjects.Clear();
}

void Level::AddObject(GameObject* object)
{
    m_objects.Add(object);
    GameObject::ClearSpawnCalled();
    object->Spawn();
    if (!GameObject::WasSpawnCalled())
        Qel::Trace(Qel::Sprintf("Warning! Object %s has not called parent's Spawn() function!\n",
                                object->GetClassInfo()->GetName().c_str()));
}

GameObject* Level::FindObject(const std::string& name) const
{
    if (GameObject* object = m_objects.FindByName(name))
        return object;
    return m_inactiveObjects.FindByName(name);
}

void Level::ForgetObject(GameObject* object)
{
    if (m_goalTarget == object)
        m_goalTarget = nullptr;
    for (const GameObjectCollection* objects : {&m_objects, &m_inactiveObjects})
        for (uint32_t i = 0; i < objects->GetCount(); ++i)
            if (GameObject* other = objects->Get(i); other && other != object)
                other->ForgetObject(object);
}

void Level::MaintainObjectLists()
{
    if (!m_listsDirty)
        return;
    m_listsDirty = false;
    for (uint32_t i = m_objects.GetCount(); i-- > 0;) {
        GameObject* object = m_objects.Get(i);
        if (object->GetState() == GameObject::Dead) {
            ForgetObject(object);
            m_objects.EraseAt(i);
        } else if (object->GetState() == GameObject::Inactive) {
            m_inactiveObjects.Add(m_objects.RemoveAt(i));
        }
    }
    for (uint32_t i = m_inactiveObjects.GetCount(); i-- > 0;) {
        GameObject* object = m_inactiveObjects.Get(i);
        if (object->GetState() == GameObject::Dead) {
            ForgetObject(object);
            m_inactiveObjects.EraseAt(i);
        } else if (object->GetState() == GameObject::Active) {
            m_objects.Add(m_inactiveObjects.RemoveAt(i));
        }
    }
}

void Level::ShowMessage(const std::string& text)
{
    m_message = text;
}
