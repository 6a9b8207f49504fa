/*
 * Turns game objects and graphics into an in-memory word archive and back. Writing puts out the
 * objects, an end marker, the graphics and a second end marker; reading follows the same order and
 * checks each item's class. Every float read passes through an override that refuses infinities
 * and NaN. A failed read reports its reason and leaves the caller's content untouched.
 */
#include "Editor/Common/Clipboard.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/IBinaryArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OBinaryArchive.h"
#include "QelEngine/Common/StringUtils.h"

#include <cmath>

namespace {

// The clipboard's words, whose floats are numbers: the editor copies no other, and a pasted
// infinity or NaN would go into a level that does not read back as it was saved.
class ClipboardArchive final : public Qel::IBinaryArchive {
public:
    using IBinaryArchive::IBinaryArchive;

    float ReadFloat() override
    {
        const float value = IBinaryArchive::ReadFloat();
        if (!std::isfinite(value))
            QEL_FAIL_ARCHIVE_READ(
                DescribeError(Qel::Sprintf("a float that is not a finite number (%f)", double(value))));
        return value;
    }
};

// The next object of a section, which must be of class T.
template <class T>
std::unique_ptr<T> ReadItem(ClipboardArchive& archive)
{
    // The unique_ptr keeps the object during the class check and releases it only once the cast
    // has succeeded, so a refused object is still freed.
    std::unique_ptr<Qel::Object> object(Qel::ReadObject(archive));
    if (!Qel::DynamicCast<T>(object.get()))
        QEL_FAIL_ARCHIVE_READ(archive.DescribeError("ReadCollectionFromArchive failed: invalid collection item class " +
                                                    object->GetClassInfo()->GetName()));
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

} // namespace

std::unique_ptr<Qel::MemoryStream> WriteClipboard(std::span<const GameObject* const> objects,
                                                  std::span<const Qel::Graphic* const> graphics)
{
    if (objects.empty() && graphics.empty())
        return nullptr;
    Qel::OBinaryArchive archive;
    for (const GameObject* object : objects)
        object->Write(archive);
    // Written even when there are no objects: the reader needs this marker to know that the
    // graphics start here.
    archive.EndObject();
    for (const Qel::Graphic* graphic : graphics)
        graphic->Write(archive);
    archive.EndObject();
    auto stream = std::make_unique<Qel::MemoryStream>(0, Qel::MemoryStream::AutoResize);
    archive.WriteToStream(*stream);
    return stream;
}

bool ReadClipboard(Qel::Stream& stream, ClipboardContent& content, std::string& error)
{
    // Items gather in a local first, so when the third of five fails, the first two are freed with
    // it and content keeps what it had.
    ClipboardContent read;
    try {
        Qel::RecoverableArchiveErrors recoverable;
        ClipboardArchive archive(stream, "");
        while (!archive.IsObjectEnd())
            read.objects.push_back(ReadItem<GameObject>(archive));
        archive.EndCollection();
        while (!archive.IsObjectEnd())
            read.graphics.push_back(ReadItem<Qel::Graphic>(archive));
        archive.EndCollection();
    } catch (const Qel::ArchiveError& failure) {
        error = failure.what();
        return false;
    }
    content = std::move(read);
    error.clear();
    return true;
}
