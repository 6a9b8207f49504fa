/*
 * Turns an object or a whole document into level file text and reads such text back into an
 * object, so that tests can compare plain strings. Both directions run through a stream in memory
 * and no file is touched.
 */
#pragma once
// Editor objects and whole levels in the level file's text form, for the tests.

#include "Editor/Common/LevelDocument.h"

#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Object.h"

#include <memory>
#include <string>

namespace EditorTest {

inline std::string WriteText(const Qel::Object& object)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    {
        // The inner block ends the archive before the stream's data is read below.
        Qel::OTextArchive archive(stream, 0);
        object.Write(archive);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// The level file the document saves.
inline std::string WriteText(const LevelDocument& document)
{
    Qel::MemoryStream stream(0, Qel::MemoryStream::AutoResize);
    document.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// The caller owns the object read. The size goes through int32_t, so the text must stay below 2
// GB.
inline std::unique_ptr<Qel::Object> ReadText(const std::string& text)
{
    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive archive(stream, "test.vql");
    return std::unique_ptr<Qel::Object>(Qel::ReadObject(archive));
}

} // namespace EditorTest
