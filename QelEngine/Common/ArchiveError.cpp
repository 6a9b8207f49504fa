#include "QelEngine/Common/ArchiveError.h"

#include "QelEngine/Common/Log.h"

namespace Qel {

namespace {

thread_local int t_recoverableScopes = 0;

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

} // namespace Qel
