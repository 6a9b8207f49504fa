/*
 * Turns a reader's failure into an ArchiveError or a panic, depending on a scope count kept per
 * thread. RefuseValue first lets the archive registered by the innermost ReadingProperty describe
 * the problem, then takes the same route; with no archive registered it panics even inside a
 * scope.
 */
#include "QelEngine/Common/ArchiveError.h"

#include "QelEngine/Common/IArchive.h"
#include "QelEngine/Common/Log.h"

namespace Qel {

namespace {

// A count rather than a flag, so an inner scope that closes leaves an outer one open.
thread_local int t_recoverableScopes = 0;
// The archive reading a property's value on this thread, if any.
thread_local IArchive* t_propertyArchive = nullptr;

} // namespace

RecoverableArchiveErrors::RecoverableArchiveErrors()
{
    ++t_recoverableScopes;
}

RecoverableArchiveErrors::~RecoverableArchiveErrors()
{
    --t_recoverableScopes;
}

bool RecoverableArchiveErrors::IsActive()
{
    return t_recoverableScopes > 0;
}

void FailArchiveRead(const char* file, int line, const std::string& text)
{
    if (RecoverableArchiveErrors::IsActive())
        throw ArchiveError(text);
    Panic(file, line, text);
}

ReadingProperty::ReadingProperty(IArchive& archive) : m_outer(t_propertyArchive)
{
    t_propertyArchive = &archive;
}

ReadingProperty::~ReadingProperty()
{
    t_propertyArchive = m_outer;
}

void RefuseValue(const char* file, int line, const std::string& problem)
{
    if (IArchive* archive = t_propertyArchive)
        FailArchiveRead(file, line, archive->DescribeError(problem));
    Panic(file, line, problem);
}

} // namespace Qel
