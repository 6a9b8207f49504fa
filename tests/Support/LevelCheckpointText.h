#pragma once
// A level's checkpoint as text, and a level read back from such a text.

#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"

#include "QelEngine/Common/MemoryStream.h"

#include <memory>
#include <string>

namespace GameTest {

inline std::string SaveCheckpoint(Level& level)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    WriteLevelCheckpoint(level, out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

// Null, with the reader's problem, for a text the reader refuses.
inline std::unique_ptr<Level> RestoreCheckpoint(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

} // namespace GameTest
