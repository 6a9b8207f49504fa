/*
 * Reads a saved state element by element and refuses it with a StateError at the first problem.
 * Values pass through Element, which checks the field name and closes the field, while Guarded
 * turns archive faults into Fail. References are read as indices into the list that AddObject
 * fills, so the objects must be added before anything refers to them.
 */
#include "src/Game/StateReader.h"

#include "src/Game/GameObject.h"

#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>

StateReader::StateReader(Qel::IArchive& archive) : m_archive(archive)
{
}

// The return type is deduced, so this must stay defined above its first use. Fail always throws,
// so the catch branch never has to return a value.
template <class Operation>
auto StateReader::Guarded(Operation operation)
{
    try {
        return operation();
    } catch (const Qel::ArchiveError& fault) {
        Fail(fault.what());
    }
}

template <class ReadValue>
void StateReader::Element(ReadValue read)
{
    Guarded([&] {
        m_archive.ExpectFieldName(ElementName);
        read();
        m_archive.EndField();
    });
}

void StateReader::BeginSection()
{
    Guarded([&] { m_archive.BeginObject(); });
}

void StateReader::BeginSection(const std::string& name)
{
    const std::string found = Guarded([&] { return m_archive.BeginObject(); });
    // A damaged name may be of any length: the message shows its start.
    if (found != name)
        Fail(Qel::Sprintf("section \"%s\" where \"%s\" was expected", found.substr(0, 64).c_str(),
                          name.substr(0, 64).c_str()));
}

bool StateReader::IsSectionEnd()
{
    return Guarded([&] { return m_archive.IsObjectEnd(); });
}

void StateReader::Fail(const std::string& problem)
{
    // Keeps the first problem for later, while each call throws its own.
    if (m_error.empty())
        m_error = problem;
    throw StateError(problem);
}

void StateReader::EndSection()
{
    Guarded([&] { m_archive.EndObject(); });
}

// Fail throws, so the limits are compared only with finite numbers.
void StateReader::RequireWithin(float value, const KeyLimits<float>& limits)
{
    // The text archive has no words for the infinities and NaN; an archive of raw bits can hold
    // them.
    if (!std::isfinite(value))
        Fail(Describe(Qel::Sprintf("a float that is not a finite number (%f)", double(value))));
    if (!limits.Holds(value))
        Fail(Describe("a float of " + ShownFloat(value) + " " + limits.Outside()));
}

void StateReader::ReadBool(bool& value)
{
    Element([&] { value = m_archive.ReadBool(); });
}

void StateReader::ReadInt(int32_t& value)
{
    Element([&] { value = m_archive.ReadInt(); });
}

void StateReader::ReadUInt(uint32_t& value)
{
    Element([&] { value = m_archive.ReadUnsigned(); });
}

void StateReader::ReadFloat(float& value, const KeyLimits<float>& limits)
{
    // Read into a local first, so a refused float leaves the caller's variable as it was.
    float read = 0.0f;
    Element([&] { read = m_archive.ReadFloat(); });
    RequireWithin(read, limits);
    value = read;
}

void StateReader::ReadString(std::string& value)
{
    Element([&] { value = m_archive.ReadString(); });
}

void StateReader::ReadVector2(Qel::Vector2& value, const KeyLimits<float>& limits)
{
    Qel::Vector2 read;
    Element([&] { read = m_archive.ReadVector2(); });
    // Both coordinates are checked before either is stored.
    RequireWithin(read.x, limits);
    RequireWithin(read.y, limits);
    value = read;
}

void StateReader::ReadIntPair(int32_t& x, int32_t& y)
{
    Element([&] { m_archive.ReadIntPair(x, y); });
}

uint32_t StateReader::Count(size_t /*size*/)
{
    // The size passed in matters only when writing; here the length comes from the state.
    uint32_t count = 0;
    ReadUInt(count);
    return count;
}

GameObject* StateReader::RefField(GameObject* /*object*/)
{
    return ReadObject();
}

GameObject* StateReader::ReadObject()
{
    int32_t index = -1;
    ReadInt(index);
    // Any negative index reads as null, not just -1. With three objects, 0 to 2 are valid and 3 is
    // refused.
    if (index < 0)
        return nullptr;
    if (size_t(index) >= m_objects.size())
        Fail(Qel::Sprintf("object reference %d is outside the class list of %zu objects", index, m_objects.size()));
    return m_objects[size_t(index)];
}

void StateReader::AddObject(GameObject* object)
{
    // An object's place in this list is the index by which references find it, so objects must be
    // added in the order in which they were saved.
    m_objects.push_back(object);
}

std::string StateReader::Describe(const std::string& text)
{
    return m_archive.DescribeError(text);
}
