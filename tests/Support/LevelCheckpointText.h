#pragma once
// A level's checkpoint as text, and a level read back from such a text.

#include "src/Game/Level.h"
#include "src/Game/LevelCheckpoint.h"

#include "QelEngine/Common/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace GameTest {

// Empty, with the writer's problem, for a state the writer refuses.
inline std::string SaveCheckpoint(Level& level, std::string& error)
{
    Qel::MemoryStream out(0, Qel::MemoryStream::AutoResize);
    if (!WriteLevelCheckpoint(level, out, error))
        return {};
    return std::string(reinterpret_cast<const char*>(out.GetData()), size_t(out.GetSize()));
}

// A state the writer refuses fails the test.
inline std::string SaveCheckpoint(Level& level)
{
    std::string error;
    std::string text = SaveCheckpoint(level, error);
    EXPECT_EQ(error, "") << "the checkpoint was not written";
    return text;
}

// Null, with the reader's problem, for a text the reader refuses.
inline std::unique_ptr<Level> RestoreCheckpoint(const std::string& text, std::string& error)
{
    Qel::MemoryStream in(text.data(), int32_t(text.size()), 0);
    return ReadLevelCheckpoint(in, error);
}

} // namespace GameTest
