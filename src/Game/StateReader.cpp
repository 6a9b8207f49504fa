#include "src/Game/StateReader.h"

#include "src/Game/GameObject.h"

#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/StringUtils.h"

namespace {

constexpr const char* kElementName = "fld";

} // namespace

StateReader::StateReader(Qel::IArchive& archive) : m_archive(archive)
{
}

void StateReader::BeginSection()
{
    m_archive.BeginObject();
}

void StateReader::BeginSection(const std::string& name)
{
    const std::string found = m_archive.BeginObject();
    // A damaged name may be of any length: the message shows its start.
    if (found != name)
        Fail(Qel::Sprintf("section \"%s\" where \"%s\" was expected", found.substr(0, 64).c_str(),
                          name.substr(0, 64).c_str()));
}

bool StateReader::IsSectionEnd()
{
    return m_archive.IsObjectEnd();
}

void StateReader::Fail(const std::string& problem)
{
    if (m_error.empty())
        m_error = problem;
    throw StateError(problem);
}

void StateReader::EndSection()
{
    m_archive.EndObject();
}

void StateReader::BeginElement()
{
    m_archive.ExpectFieldName(kElementName);
}

void StateReader::EndElement()
{
    m_archive.EndField();
}

void StateReader::ReadBool(bool& value)
{
    BeginElement();
    value = m_archive.ReadBool();
    EndElement();
}

void StateReader::ReadInt(int32_t& value)
{
    BeginElement();
    value = m_archive.ReadInt();
    EndElement();
}

void StateReader::ReadUInt(uint32_t& value)
{
    BeginElement();
    value = m_archive.ReadUnsigned();
    EndElement();
}

void StateReader::ReadFloat(float& value)
{
    BeginElement();
    value = m_archive.ReadFloat();
    EndElement();
}

void StateReader::ReadString(std::string& value)
{
    BeginElement();
    value = m_archive.ReadString();
    EndElement();
}

void StateReader::ReadVector2(Qel::Vector2& value)
{
    BeginElement();
    value = m_archive.ReadVector2();
    EndElement();
}

void StateReader::ReadIntPair(int32_t& x, int32_t& y)
{
    BeginElement();
    m_archive.ReadIntPair(x, y);
    EndElement();
}

uint32_t StateReader::Count(size_t /*size*/)
{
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
    if (index < 0)
        return nullptr;
    if (size_t(index) >= m_objects.size())
        Fail(Qel::Sprintf("object reference %d is outside the class list of %zu objects", index, m_objects.size()));
    return m_objects[size_t(index)];
}

void StateReader::AddObject(GameObject* object)
{
    m_objects.push_back(object);
}

std::string StateReader::Describe(const std::string& text)
{
    return m_archive.DescribeError(text);
}
