/*
 * Saves a level as a header line followed by a text archive on one stream, and builds a new level
 * from such a stream. Both directions rewind first and deal with the header before constructing
 * the archive, which carries on from where the header ends. The level does the rest through a
 * StateWriter or StateReader wrapped round that archive.
 */
#include "src/Game/LevelCheckpoint.h"

#include "src/Game/Level.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Stream.h"
#include "QelEngine/Common/StringUtils.h"

#include <cstdio>

namespace {

constexpr int kStateVersion = 0;
// Longer first lines are not headers; the message shows their start.
constexpr size_t kLongestHeader = 64;

} // namespace

bool WriteLevelCheckpoint(Level& level, Qel::Stream& stream, std::string& error)
{
    stream.Seek(0, Qel::Stream::FromStart);
    const std::string header = Qel::Sprintf("Level version: %d\n", kStateVersion);
    stream.Write(header.data(), int32_t(header.size()));
    Qel::OTextArchive archive(stream, 0);
    StateWriter writer(archive);
    try {
        level.SaveState(writer);
    } catch (const StateError& problem) {
        error = problem.what();
        return false;
    }
    return true;
}

bool WriteLevelCheckpoint(Level& level, Qel::Stream& stream)
{
    std::string error;
    if (WriteLevelCheckpoint(level, stream, error))
        return true;
    Qel::Warning("The checkpoint cannot be written: " + error + "\n");
    return false;
}

// The caller gives up ahead on every path, even when the result is null.
std::unique_ptr<Level> ReadLevelCheckpoint(Qel::Stream& stream, std::string& error, std::unique_ptr<LevelFileAhead> ahead)
{
    stream.Seek(0, Qel::Stream::FromStart);
    std::string line;
    uint8_t byte = 0;
    // The newline is consumed but not stored. A line of 64 characters still passes; a 65th ends
    // the loop and marks the line as too long.
    while (line.size() <= kLongestHeader && stream.ReadByte(byte) && byte != '\n')
        line += char(byte);
    // Any version number is taken: the state's layout has not changed.
    int version = 0;
    if (line.size() > kLongestHeader || std::sscanf(line.c_str(), "Level version: %d", &version) != 1) {
        error = Qel::Sprintf("Stream header mismatch (%s)", line.substr(0, kLongestHeader).c_str());
        return nullptr;
    }
    Qel::ITextArchive archive(stream, "checkpoint");
    StateReader reader(archive);
    auto level = std::make_unique<Level>();
    level->TakeFileAhead(std::move(ahead));
    if (!level->LoadState(reader, error))
        return nullptr;
    return level;
}
