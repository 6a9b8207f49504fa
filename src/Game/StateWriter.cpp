/*
 * Writes checkpoint values to an archive, each wrapped in one field of the same name inside the
 * section opened last. The StateIo overrides and the direct callers end in the same Write methods.
 * Floats first pass through Within, which bounds them or throws StateError. An object must go
 * through AddObject before a reference to it is written, because WriteObjectRef finds its index in
 * m_indices.
 */
#include "src/Game/StateWriter.h"

#include "src/Game/GameObject.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/OArchive.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>

StateWriter::StateWriter(Qel::OArchive& archive) : m_archive(archive)
{
}

void StateWriter::BeginSection(const std::string& name)
{
    m_section = name;
    m_archive.BeginObject(name);
}

void StateWriter::EndSection()
{
    m_archive.EndObject();
}

void StateWriter::BeginElement()
{
    m_archive.BeginField(ElementName);
}

void StateWriter::EndElement()
{
    m_archive.EndField();
}

void StateWriter::WriteBool(bool value)
{
    BeginElement();
    m_archive.WriteBool(value);
    EndElement();
}

void StateWriter::WriteInt(int32_t value)
{
    BeginElement();
    m_archive.WriteInt(value);
    EndElement();
}

float StateWriter::Within(float value, const KeyLimits<float>& limits)
{
    if (limits.Holds(value))
        return value;
    if (std::isfinite(value)) {
        // Play carried a value to its limits and on (a crafted state's, or one of a very long
        // game): the state holds the nearest that reads back.
        const float nearest = limits.Nearest(value);
        Qel::Trace("Warning: a float of " + ShownFloat(value) + " " + limits.Outside() + " in the section \"" +
                   m_section + "\" is saved as " + ShownFloat(nearest) + "\n");
        return nearest;
    }
    const std::string problem = Qel::Sprintf("a float that is not a finite number (%f) in the section \"%s\"",
                                             double(value), m_section.c_str());
    // The first problem stays in m_error, so GetError still tells it after the exception is
    // caught, even when a later write throws again.
    if (m_error.empty())
        m_error = problem;
    throw StateError(problem);
}

void StateWriter::WriteFloat(float value, const KeyLimits<float>& limits)
{
    // The value is bounded before the element opens, so a StateError thrown here leaves no field
    // half written.
    const float within = Within(value, limits);
    BeginElement();
    m_archive.WriteFloat(within);
    EndElement();
}

void StateWriter::WriteString(const std::string& value)
{
    BeginElement();
    m_archive.WriteString(value);
    EndElement();
}

void StateWriter::WriteVector2(const Qel::Vector2& value, const KeyLimits<float>& limits)
{
    const Qel::Vector2 within(Within(value.x, limits), Within(value.y, limits));
    BeginElement();
    m_archive.WriteVector2(within);
    EndElement();
}

void StateWriter::WriteIntPair(int32_t x, int32_t y)
{
    BeginElement();
    m_archive.WriteIntPair(x, y);
    EndElement();
}

void StateWriter::WritePointerListSize(size_t size)
{
    BeginElement();
    m_archive.WriteUnsigned(uint32_t(size));
    EndElement();
}

uint32_t StateWriter::Count(size_t size)
{
    WritePointerListSize(size);
    return uint32_t(size);
}

GameObject* StateWriter::RefField(GameObject* object)
{
    WriteObjectRef(object);
    return object;
}

void StateWriter::WriteObjectRef(const GameObject* object)
{
    int32_t index = -1;
    // A null object writes -1 without a warning; one that was not added writes -1 too, but is
    // warned about.
    if (object) {
        const auto found = m_indices.find(object);
        if (found != m_indices.end())
            index = found->second;
        else
            Qel::Warning(Qel::Sprintf("Object %s not found during serialization\n",
                                      object->GetClassInfo()->GetName().c_str()));
    }
    WriteInt(index);
}

void StateWriter::AddObject(GameObject* object)
{
    // The index is the list's size before the object is appended, so the two steps must keep this
    // order: the first object gets 0, the second 1. An object added again keeps its first index.
    m_indices.emplace(object, int32_t(m_objects.size()));
    m_objects.push_back(object);
}
