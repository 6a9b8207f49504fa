#pragma once
// What an archive reader does with bad content (a syntax error, a field it did not expect): the
// program ends with a panic naming the place, unless the reading thread has opened a
// RecoverableArchiveErrors scope. Inside one, the reader throws an ArchiveError with the same
// text instead, and the scope's owner catches it and drops what it was reading. That is for data
// whose damage is not the game's fault and need not end it: a player's profiles, a checkpoint.

#include "QelEngine/Common/Log.h"

#include <stdexcept>
#include <string>

namespace Qel {

class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RecoverableArchiveErrors {
public:
    RecoverableArchiveErrors();
    ~RecoverableArchiveErrors();
    RecoverableArchiveErrors(const RecoverableArchiveErrors&) = delete;
    RecoverableArchiveErrors& operator=(const RecoverableArchiveErrors&) = delete;

    // Whether a scope is open on this thread.
    static bool IsActive();
};

// Throws ArchiveError(text) inside a scope; otherwise a panic from the given source place.
[[noreturn]] void FailArchiveRead(const char* file, int line, const std::string& text);

class IArchive;

// Open while an archive reads a property's value (Object::ReadFields): a setter that refuses the
// value it is given then fails that archive's read at the field.
class ReadingProperty {
public:
    explicit ReadingProperty(IArchive& archive);
    ~ReadingProperty();
    ReadingProperty(const ReadingProperty&) = delete;
    ReadingProperty& operator=(const ReadingProperty&) = delete;

private:
    IArchive* m_outer;
};

// A setter's refusal of a value: while an archive reads it, that archive's bad content (the
// problem, the file and the line of the field, through FailArchiveRead); otherwise a panic with
// the problem from the given source place.
[[noreturn]] void RefuseValue(const char* file, int line, const std::string& problem);

} // namespace Qel

#define QEL_FAIL_ARCHIVE_READ(text) ::Qel::FailArchiveRead(QEL_SOURCE_PATH, __LINE__, (text))
#define QEL_REFUSE_VALUE(text) ::Qel::RefuseValue(QEL_SOURCE_PATH, __LINE__, (text))
