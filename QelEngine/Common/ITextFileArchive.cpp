/*
 * Ties a file stream, opened for shared reading directly or through a given bundle, to the text
 * reader.
 */
#include "QelEngine/Common/ITextFileArchive.h"

#include "QelEngine/Common/FileSystem.h"

namespace Qel {

namespace {
constexpr int32_t ReadShared = ModeRead | ModeShareRead;
} // namespace

ITextFileArchive::ITextFileArchive(const std::string& path) : ITextArchive(m_file, path), m_file(path, ReadShared)
{
}

ITextFileArchive::ITextFileArchive(const std::string& path, Bundle& bundle)
    : ITextArchive(m_file, path), m_file(path, ReadShared, bundle)
{
}

ITextFileArchive::~ITextFileArchive()
{
    // m_file dies before the base class's lexer, which must drop it here.
    GetLexer().ReleaseStream();
}

} // namespace Qel
