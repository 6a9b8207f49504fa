#include "Editor/Common/KeySnapshot.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/IBinaryArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OBinaryArchive.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"

namespace {
// Each round writes back at least one value a setter had moved; a chain of setters that each move
// the one before is no longer than this.
constexpr int kRestoreRounds = 4;
} // namespace

KeySnapshot::KeySnapshot(const Qel::Object& object)
{
    std::vector<Qel::PropertyInfo*> keys;
    object.GetClassInfo()->GetProperties(keys, true);
    for (const Qel::PropertyInfo* key : keys)
        if (!key->IsReadOnly() && !key->IsLegacy())
            m_values.push_back({key, WordsOf(object, *key)});
}

std::vector<uint32_t> KeySnapshot::WordsOf(const Qel::Object& object, const Qel::PropertyInfo& key)
{
    Qel::OBinaryArchive archive;
    key.Write(&object, archive);
    return archive.GetWords();
}

void KeySnapshot::Restore(Qel::Object& object) const
{
    for (int round = 0; round < kRestoreRounds; ++round) {
        bool wrote = false;
        for (const Value& value : m_values) {
            if (WordsOf(object, *value.key) == value.words)
                continue;
            Qel::MemoryStream stream(value.words.data(), int32_t(value.words.size() * sizeof(uint32_t)), 0);
            Qel::IBinaryArchive archive(stream, "");
            value.key->Read(&object, archive);
            wrote = true;
        }
        if (!wrote)
            return;
    }
}
