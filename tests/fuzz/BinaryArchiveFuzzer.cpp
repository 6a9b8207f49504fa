// Feeds arbitrary bytes as a word archive to the engine's objects: every object the archive holds
// is read until its end, inside a recoverable scope, so that a damaged archive is an error the
// reader reports. What was read is written again as words and must read back to the same words.
// The engine's object reader ends the program on some contents whatever the archive (children
// given to an actor that takes none); that fatal path throws here and is an expected outcome too.
// A crash, a hang, a leak, undefined behaviour or a read past the words is a failure.

#include "FuzzFatal.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/IBinaryArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OBinaryArchive.h"
#include "QelEngine/Common/Object.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The objects of an archive up to its first end marker, then that marker; false on damage.
bool ReadAll(Qel::Stream& stream, std::vector<std::unique_ptr<Qel::Object>>& objects)
{
    try {
        Qel::RecoverableArchiveErrors recoverable;
        Qel::IBinaryArchive archive(stream, "fuzz");
        while (!archive.IsObjectEnd())
            objects.emplace_back(Qel::ReadObject(archive));
        archive.EndCollection();
        return true;
    } catch (const Qel::ArchiveError&) {
        return false;
    } catch (const Fuzz::FatalError&) {
        return false;
    }
}

std::vector<uint32_t> WriteAll(const std::vector<std::unique_ptr<Qel::Object>>& objects)
{
    Qel::OBinaryArchive out;
    for (const auto& object : objects)
        object->Write(out);
    out.EndObject();
    return out.GetWords();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    Qel::MemoryStream in(data, static_cast<int32_t>(size), 0);
    std::vector<std::unique_ptr<Qel::Object>> objects;
    if (!ReadAll(in, objects))
        return 0;

    const std::vector<uint32_t> words = WriteAll(objects);
    Qel::MemoryStream again(words.data(), static_cast<int32_t>(words.size() * 4), 0);
    std::vector<std::unique_ptr<Qel::Object>> reread;
    if (!ReadAll(again, reread) || WriteAll(reread) != words)
        std::abort();
    return 0;
}
