/*
 * Stores a player's progress as one text section followed by the raw bytes of the checkpoint, and
 * reads it back. The fields carry no names here, so Save and Load must handle them in the same
 * order and number; a change to one needs the same change in the other. The checkpoint's length is
 * the section's last value, which tells Load how many raw bytes to take after it. Load fills a
 * separate profile and moves it over this one as its last step.
 */
#include "src/Game/Profile.h"

#include "src/Common/ObjectKeys/KeyLimits.h"
#include "src/Game/StateReader.h"
#include "src/Game/StateWriter.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>

namespace {

constexpr const char* kSectionName = "Profile";

// No count is written in front of the flags, so the array size N is part of the format: changing
// it shifts everything that follows in the section.
template <size_t N>
void WriteFlags(StateWriter& writer, const std::array<bool, N>& flags)
{
    for (bool flag : flags)
        writer.WriteBool(flag);
}

template <size_t N>
void ReadFlags(StateReader& reader, std::array<bool, N>& flags)
{
    for (bool& flag : flags)
        reader.ReadBool(flag);
}

// The writer ends the section's last line before the saved game's bytes; the reader takes that
// line end and nothing more, so a saved game may begin with any byte.
void SkipLineEnd(Qel::Stream& stream)
{
    // Each byte is peeked before it is taken, so one that is no line end stays in the stream. With
    // "\r\n\n" ahead, the first two bytes go and the second "\n" is left as the checkpoint's first
    // byte.
    uint8_t byte = 0;
    if (stream.PeekByte(byte) && byte == '\r')
        stream.ReadByte(byte);
    if (stream.PeekByte(byte) && byte == '\n')
        stream.ReadByte(byte);
}

} // namespace

// The special members are defaulted here and not in the header, where MemoryStream is only
// declared: the unique_ptr member needs the complete type to delete it.
Profile::Profile() = default;

Profile::Profile(std::string playerName) : name(std::move(playerName))
{
}

Profile::~Profile() = default;
Profile::Profile(Profile&&) noexcept = default;
Profile& Profile::operator=(Profile&&) noexcept = default;

LevelResult Profile::GetLevelResult(const std::string& levelName) const
{
    for (const LevelRecord& record : levelResults) {
        if (record.levelName == levelName)
            return {record.bestScore, record.bestStars};
    }
    // A caller cannot tell a level without a record from one recorded with no score and no stars.
    return {};
}

void Profile::RecordLevelResult(const std::string& levelName, int32_t score, int32_t stars)
{
    for (LevelRecord& record : levelResults) {
        if (record.levelName == levelName) {
            // The two maxima may come from different plays: a stored (500, 2) and a new (300, 4)
            // become (500, 4).
            record.bestScore = std::max(record.bestScore, score);
            record.bestStars = std::max(record.bestStars, stars);
            return;
        }
    }
    levelResults.push_back({levelName, score, stars});
}

int Profile::CountTopRankedLevels() const
{
    return static_cast<int>(std::count_if(levelResults.begin(), levelResults.end(),
                                          [](const LevelRecord& record) { return record.bestStars == kTopStars; }));
}

// Frees the checkpoint held before, so a pointer taken from GetSavedGame earlier is no longer
// valid. Passing null has the effect of DeleteSavedGame.
void Profile::SetSavedGame(std::unique_ptr<Qel::MemoryStream> stream)
{
    savedGame = std::move(stream);
}

void Profile::DeleteSavedGame()
{
    savedGame.reset();
}

void Profile::Save(Qel::Stream& stream) const
{
    // A checkpoint of zero bytes is written just like none, and Load then leaves the pointer null.
    const int32_t savedLength = savedGame ? savedGame->GetSize() : 0;
    {
        // The inner block ends the archive and its writer before the raw bytes are written to the
        // same stream.
        Qel::OTextArchive archive(stream, 0);
        StateWriter writer(archive);
        writer.BeginSection(kSectionName);
        writer.WriteString(name);
        writer.WriteInt(storyPosition);
        writer.WriteInt(furthestStoryPosition);
        writer.WriteBool(completed);
        for (int entry = 0; entry < HelperState::kEntryCount; ++entry)
            writer.WriteInt(helperState[entry]);
        writer.WritePointerListSize(levelResults.size());
        for (const LevelRecord& record : levelResults) {
            writer.WriteString(record.levelName);
            writer.WriteInt(record.bestScore);
            writer.WriteInt(record.bestStars);
        }
        WriteFlags(writer, achievements);
        WriteFlags(writer, levelsWithoutReload);
        WriteFlags(writer, levelsWithoutLure);
        writer.WriteInt(savedLength);
        writer.EndSection();
    }
    if (savedLength > 0)
        stream.Write(savedGame->GetData(), savedLength);
}

// The version is ignored: whatever it is, the section is read with this one layout.
void Profile::Load(Qel::Stream& stream, int32_t /*version*/, const std::string& sourceName)
{
    Profile loaded;
    int32_t savedLength = 0;
    {
        Qel::ITextArchive archive(stream, sourceName);
        StateReader reader(archive);
        reader.BeginSection();
        reader.ReadString(loaded.name);
        // A name that is too long only causes a warning and reading goes on, while a bad
        // checkpoint length gives up the whole load.
        if (constexpr KeyLimits<std::string> nameLimits{kLongestName}; !nameLimits.Holds(loaded.name)) {
            Qel::Warning(archive.DescribeError("The player's name: " + nameLimits.Describe(loaded.name)) + "\n");
            loaded.name = nameLimits.Nearest(loaded.name);
        }
        reader.ReadInt(loaded.storyPosition);
        reader.ReadInt(loaded.furthestStoryPosition);
        // Both index the story's levels: a damaged or edited file cannot point outside them.
        loaded.storyPosition = std::clamp(loaded.storyPosition, 0, kStoryLevelCount - 1);
        // With 50 story levels, 73 becomes 49 and -3 becomes 0.
        loaded.furthestStoryPosition = std::clamp(loaded.furthestStoryPosition, 0, kStoryLevelCount - 1);
        reader.ReadBool(loaded.completed);
        for (int entry = 0; entry < HelperState::kEntryCount; ++entry)
            reader.ReadInt(loaded.helperState[entry]);
        // The records are read one by one: the count sizes nothing, and a count larger than the
        // records present runs into the next element.
        uint32_t recordCount = 0;
        reader.ReadUInt(recordCount);
        for (uint32_t i = 0; i < recordCount; ++i) {
            LevelRecord record;
            reader.ReadString(record.levelName);
            reader.ReadInt(record.bestScore);
            reader.ReadInt(record.bestStars);
            // Records are added as they come, without a search for the same name; if a name occurs
            // twice, lookups find the first.
            loaded.levelResults.push_back(std::move(record));
        }
        ReadFlags(reader, loaded.achievements);
        ReadFlags(reader, loaded.levelsWithoutReload);
        ReadFlags(reader, loaded.levelsWithoutLure);
        reader.ReadInt(savedLength);
        // Checked while the archive still exists, because its DescribeError supplies the place in
        // the text. The length check further down runs after the archive has gone and names the
        // source itself.
        if (savedLength < 0)
            QEL_FAIL_ARCHIVE_READ(archive.DescribeError(Qel::Sprintf("Negative saved game length %d", savedLength)));
        reader.EndSection();
    }
    // The archive has handed the stream back just behind the section.
    SkipLineEnd(stream);
    if (savedLength > 0) {
        // Counted after the line end has been skipped. In a stream of 1000 bytes at position 940,
        // 60 remain: a length of 64 fails, and one of 50 leaves the last 10 unread. Checking
        // before the allocation keeps a damaged length from asking for a huge buffer.
        const int32_t available = stream.GetSize() - stream.GetPosition();
        if (savedLength > available)
            QEL_FAIL_ARCHIVE_READ(Qel::Sprintf("The saved game should be %d bytes long, but %d follow\n File: %s",
                                               savedLength, available, sourceName.c_str()));
        auto saved = std::make_unique<Qel::MemoryStream>(savedLength, Qel::MemoryStream::AutoResize);
        stream.Read(saved->GetData(), savedLength, true);
        loaded.savedGame = std::move(saved);
    }
    *this = std::move(loaded);
}
