/*
 * Holds the player profiles and the current one's index, and stores them with the sound and
 * fullscreen settings as one payload: a text line, then the profiles in order. Both ways of saving
 * build the payload in memory with PrepareSave, have the storage write it, directly or through the
 * background writer, and settle the flags in EndSave. Anything that goes on to use or swap the
 * storage first finishes a background write. Loading replaces the profiles once the whole payload
 * has proved readable; a damaged file is put aside, and notices about it wait to be collected.
 */
#include "src/Game/GameData.h"

#include "src/Common/LineScanner.h"
#include "src/Game/GameServices.h"
#include "src/Game/GameStartup.h"
#include "src/Game/PelamiraAppListener.h"

#include "QelEngine/Common/ArchiveError.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileSystem.h"
#include "QelEngine/Common/SoundSystem.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

// The payload's first line taken apart. ParseSettingsLine judges its form and CheckSettingsLine
// its values; a current of -1 stands for no current profile.
struct SettingsLine {
    int32_t version = 0;
    int32_t profiles = 0;
    int32_t current = -1;
    GameSettings settings;
};

// "%f" of the C locale: six decimals, whatever locale the process runs in.
std::string FormatVolume(float volume)
{
    // The reader takes volumes from 0 to 1 only, so nothing else is written.
    const float value = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    // At most eight characters come out, such as 0.500000 for 0.5, so the buffer has room to
    // spare. std::to_chars writes no terminating zero, so the string is cut at the end it returns.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// The settings line the way the C library's scanf reads it with the format it is written with.
bool ParseSettingsLine(const std::string& line, SettingsLine& out)
{
    LineScanner scan(line);
    int version = 0;
    int profiles = 0;
    int current = 0;
    int fullscreen = 0;
    float music = 0.0f;
    float effects = 0.0f;
    // The chain stops at the first piece that doesn't match. The wording must stay in step with
    // what WritePayload writes, or saved files can no longer be read.
    const bool read = scan.Literal("Version:") && scan.Int(version) && scan.Literal(",") && scan.Literal("Profiles:") &&
                      scan.Int(profiles) && scan.Literal(",") && scan.Literal("Current:") && scan.Int(current) &&
                      scan.Literal(",") && scan.Literal("Music") && scan.Literal("volume:") && scan.Float(music) &&
                      scan.Literal(",") && scan.Literal("Sfx") && scan.Literal("volume:") && scan.Float(effects) &&
                      scan.Literal(",") && scan.Literal("Fullscreen:") && scan.Int(fullscreen);
    if (!read)
        return false;
    // The result is filled in after the whole line was read, so a failed parse leaves it as it
    // was.
    out.version = version;
    out.profiles = profiles;
    out.current = current;
    out.settings.musicVolume = music;
    out.settings.effectsVolume = effects;
    out.settings.fullscreen = fullscreen != 0;
    return true;
}

bool IsVolume(float volume)
{
    return volume >= 0.0f && volume <= 1.0f; // false for NaN
}

// What the settings line says that cannot be: the first fault, or "".
std::string CheckSettingsLine(const SettingsLine& line)
{
    if (line.profiles < 0 || line.profiles > GameData::kMaxProfiles)
        return Qel::Sprintf("%d profiles", line.profiles);
    // With 2 profiles, -1, 0 and 1 pass. With none, -1 is all that passes, so GetCurrentProfile
    // can index the list without a further check.
    if (line.current < -1 || line.current >= line.profiles)
        return Qel::Sprintf("current profile %d of %d", line.current, line.profiles);
    if (!IsVolume(line.settings.musicVolume) || !IsVolume(line.settings.effectsVolume))
        return "a volume outside 0 to 1";
    return {};
}

bool IsBlank(uint8_t byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

} // namespace

GameData& GetGameData()
{
    static GameData data;
    return data;
}

GameData::GameData() = default;

GameData::~GameData()
{
    // The writer may still be at work with a payload, so it is finished while the other members
    // still exist.
    FinishBackgroundSave();
}

Profile& GameData::GetProfile(int index) const
{
    // An index out of range is a mistake of the caller, not a case to be answered with null.
    QEL_ASSERT(index >= 0 && index < GetProfileCount());
    return *m_profiles[static_cast<size_t>(index)];
}

Profile* GameData::GetCurrentProfile() const
{
    return m_current >= 0 ? m_profiles[static_cast<size_t>(m_current)].get() : nullptr;
}

void GameData::SetCurrentProfile(int index)
{
    QEL_ASSERT(index >= 0 && index < GetProfileCount());
    m_current = index;
}

Profile* GameData::AddProfile(const std::string& name, bool makeCurrent)
{
    if (GetProfileCount() >= kMaxProfiles) {
        Qel::Warning(Qel::Sprintf("There are %d profiles already; no profile was added\n", kMaxProfiles));
        return nullptr;
    }
    m_profiles.push_back(std::make_unique<Profile>(name));
    // The first profile becomes current even when the caller didn't ask for it, so a list that
    // grows from empty has a current profile.
    if (makeCurrent || GetProfileCount() == 1)
        m_current = GetProfileCount() - 1;
    return m_profiles.back().get();
}

void GameData::DeleteProfile(int index)
{
    QEL_ASSERT(index >= 0 && index < GetProfileCount());
    m_profiles.erase(m_profiles.begin() + index);
    // The profiles behind the deleted one move up one place, the current one among them.
    if (index < m_current)
        --m_current;
    // This catches the deletion of the last place while it was current: with 3 profiles and
    // current 2, deleting 2 leaves current 1. Deleting the sole profile gives -1, which means
    // none.
    if (m_current >= GetProfileCount())
        m_current = GetProfileCount() - 1;
}

void GameData::Clear()
{
    m_profiles.clear();
    m_current = -1;
}

Qel::ProfileSystem& GameData::Storage() const
{
    // A storage set by SetStorage goes before the shared one. It is not owned here, so it must
    // live as long as it is set.
    return m_storage ? *m_storage : Qel::ProfileSystem::Instance();
}

void GameData::WritePayload(Qel::Stream& stream, const GameSettings& settings) const
{
    // The profile count goes in front because the reader relies on it to know how many profiles to
    // load. ParseSettingsLine reads this same text back.
    const std::string line = Qel::Sprintf("Version: %d, Profiles: %d, Current: %d, Music volume: ", kPayloadVersion,
                                          GetProfileCount(), m_current) +
                             FormatVolume(settings.musicVolume) + ", Sfx volume: " + FormatVolume(settings.effectsVolume) +
                             Qel::Sprintf(", Fullscreen: %d\n", settings.fullscreen ? 1 : 0);
    stream.WriteString(line);
    for (const std::unique_ptr<Profile>& profile : m_profiles)
        profile->Save(stream);
}

bool GameData::ReadPayload(Qel::Stream& stream, const std::string& sourceName, GameSettings& settings,
                           std::string& error)
{
    const std::optional<std::string> first = Qel::ReadLine(stream);
    SettingsLine line;
    if (!first || !ParseSettingsLine(*first, line)) {
        error = "Unreadable settings line: \"" + first.value_or("") + "\"\n File: " + sourceName + ", line 1";
        return false;
    }
    if (const std::string fault = CheckSettingsLine(line); !fault.empty()) {
        error = "The settings line gives " + fault + "\n File: " + sourceName + ", line 1";
        return false;
    }

    // Every profile is read before anything changes.
    std::vector<std::unique_ptr<Profile>> profiles;
    // The profiles are loaded into a local list, so a fault halfway leaves the members and the
    // caller's settings as they were. The line's version is passed on, since it governs how a
    // profile is read.
    try {
        Qel::RecoverableArchiveErrors recoverable;
        // A profile joins the list once it has loaded, so the list's size plus one names the one
        // that failed: after two good ones out of five, the message says "Profile 3 of 5".
        for (int i = 0; i < line.profiles; ++i) {
            auto profile = std::make_unique<Profile>();
            profile->Load(stream, line.version, sourceName);
            profiles.push_back(std::move(profile));
        }
    } catch (const std::runtime_error& fault) {
        // An archive error, or the state reader's refusal of what the archive read.
        error = Qel::Sprintf("Profile %d of %d: ", static_cast<int>(profiles.size()) + 1, line.profiles) + fault.what();
        return false;
    }
    uint8_t byte = 0;
    // Blanks and line ends may follow the last profile. Anything else means the count and the
    // contents disagree, and the payload is refused.
    while (stream.ReadByte(byte)) {
        if (!IsBlank(byte)) {
            error = Qel::Sprintf("More follows the last of %d profiles", line.profiles) + "\n File: " + sourceName;
            return false;
        }
    }

    // From here on nothing can be refused. What is in memory now equals what was read, so there is
    // nothing unsaved.
    m_profiles = std::move(profiles);
    m_current = line.current;
    m_dirty = false;
    settings = line.settings;
    return true;
}

GameSettings GameData::CurrentSettings()
{
    // The settings are read from the running sound system and window state at the moment of
    // saving; no copy is kept here that could go stale.
    Qel::SoundSystem& sound = Qel::SoundSystem::Instance();
    GameSettings settings;
    settings.musicVolume = sound.GetGroupVolume(Qel::SoundGroupType::MUSIC);
    settings.effectsVolume = sound.GetGroupVolume(Qel::SoundGroupType::SFX);
    settings.fullscreen = IsFullscreen();
    return settings;
}

bool GameData::Save()
{
    return Save(CurrentSettings());
}

bool GameData::Save(const GameSettings& settings)
{
    FinishBackgroundSave();
    bool answer = false;
    std::unique_ptr<Qel::MemoryStream> payload = PrepareSave(settings, answer);
    // No payload means that PrepareSave has already settled the answer, which may be success as
    // well as failure.
    if (!payload)
        return answer;
    return EndSave(Storage().Save(*payload), m_changes);
}

void GameData::StartBackgroundSave()
{
    FinishBackgroundSave();
    // Finishing the save before may just have left its answer here. It is dropped, so the answer
    // taken later belongs to the save started now.
    m_backgroundAnswer.reset();
    bool answer = false;
    std::unique_ptr<Qel::MemoryStream> payload = PrepareSave(CurrentSettings(), answer);
    if (!payload) {
        m_backgroundAnswer = answer;
        return;
    }
    // The change count is noted before the writer starts, so that EndSave can tell whether
    // anything changed while it ran.
    m_writtenChanges = m_changes;
    // The payload is complete and passes to the writer, so later changes to the profiles don't
    // reach this write.
    m_writer.Start(Storage(), std::move(payload));
}

std::optional<bool> GameData::TakeBackgroundSave()
{
    FinishBackgroundSave();
    // The answer is handed out once; a second call without a new background save gives nothing.
    return std::exchange(m_backgroundAnswer, std::nullopt);
}

void GameData::FinishBackgroundSave()
{
    // When the writer has no status to give, an answer not yet taken stays where it is.
    if (const std::optional<int32_t> status = m_writer.Finish())
        m_backgroundAnswer = EndSave(*status, m_writtenChanges);
}

std::unique_ptr<Qel::MemoryStream> GameData::PrepareSave(const GameSettings& settings, bool& answer)
{
    // With a forced level nothing is written, yet the save counts as done, so callers don't report
    // a failure.
    if (IsLevelForced()) {
        m_dirty = false;
        answer = true;
        return nullptr;
    }
    // Writing now would overwrite the damaged file, and with it progress that might still be
    // recovered, so the save is refused until a load or another storage clears the flag.
    if (m_damagedFileStays) {
        m_lastSaveFailed = true;
        Qel::Error(Qel::Sprintf("The profiles are not saved: \"%s\" is damaged and could not be moved aside\n",
                                Storage().GetProfilePath().c_str()));
        answer = false;
        return nullptr;
    }
    auto payload = std::make_unique<Qel::MemoryStream>(0, Qel::MemoryStream::AutoResize);
    WritePayload(*payload, settings);
    return payload;
}

bool GameData::EndSave(int32_t status, uint64_t changes)
{
    if (status != Qel::ProfileSystem::StatusOk) {
        m_lastSaveFailed = true;
        Qel::Error(Qel::Sprintf("The profiles could not be saved to \"%s\" (status %d); the file keeps what it had\n",
                                Storage().GetProfilePath().c_str(), status));
        return false;
    }
    // With a change count of 7 when the payload was built and 8 now, the file lacks the last
    // change and the data stays dirty. A direct save passes the present count and so comes out
    // clean. A failed save returned above with m_dirty untouched.
    m_dirty = m_changes != changes;
    m_lastSaveFailed = false;
    return true;
}

void GameData::SetStorage(Qel::ProfileSystem* storage)
{
    // The writer was given the old storage by reference, so it must be done before that storage is
    // replaced. The flags cleared below spoke of the old one. Null goes back to the shared
    // storage.
    FinishBackgroundSave();
    m_storage = storage;
    m_lastSaveFailed = false;
    m_damagedFileStays = false;
    m_unwritableStorageNotice.reset();
}

std::string GameData::GetStoragePath()
{
    FinishBackgroundSave();
    return Storage().GetProfilePath();
}

bool GameData::Load(bool& fullscreen)
{
    GameSettings settings;
    // On failure neither the volumes nor the caller's fullscreen value are touched. On success the
    // volumes are applied here, while the fullscreen switch is left to the caller.
    if (!Load(settings))
        return false;
    GameServices& services = GameServices::Get();
    services.SetSoundGroupVolume(Qel::SoundGroupType::MUSIC, settings.musicVolume);
    services.SetSoundGroupVolume(Qel::SoundGroupType::SFX, settings.effectsVolume);
    fullscreen = settings.fullscreen;
    return true;
}

bool GameData::Load(GameSettings& settings)
{
    FinishBackgroundSave();
    Qel::ProfileSystem& storage = Storage();
    // A new load judges the file afresh; KeepDamagedFile sets the flag again if need be.
    m_damagedFileStays = false;
    const int32_t status = storage.IsProfileValid();
    if (status == Qel::ProfileSystem::StatusNoProfile)
        return false; // nothing saved yet
    const std::string path = storage.GetProfilePath();
    Qel::MemoryStream payload(0, Qel::MemoryStream::AutoResize);
    // The payload is fetched once the validity check has passed; either failure leads to the same
    // handling.
    if (status != Qel::ProfileSystem::StatusOk || storage.Load(payload) != Qel::ProfileSystem::StatusOk) {
        Qel::Warning(Qel::Sprintf("The profile file \"%s\" is damaged or unreadable (status %d); no profile was loaded\n",
                                  path.c_str(), storage.GetStatus()));
        KeepDamagedFile(storage);
        return false;
    }
    std::string error;
    if (!ReadPayload(payload, path, settings, error)) {
        Qel::Warning("No profile was loaded from \"" + path + "\": " + error + "\n");
        KeepDamagedFile(storage);
        return false;
    }
    return true;
}

void GameData::KeepDamagedFile(Qel::ProfileSystem& storage)
{
    // The player's progress may still be in there: it goes aside rather than under the next save.
    m_damagedFileKept = storage.KeepDamagedProfile();
    // An empty name says the file could not be moved. PrepareSave then refuses to save, and the
    // notice below holds the path for the player to be told.
    m_damagedFileStays = m_damagedFileKept.empty();
    m_damagedFileStaysNotice.reset();
    if (m_damagedFileStays)
        m_damagedFileStaysNotice = storage.GetProfilePath();
    if (!m_damagedFileStays)
        Qel::Warning("The damaged profile file was kept as \"" + m_damagedFileKept + "\"\n");
}

std::string GameData::TakeDamagedFileNotice()
{
    // Taking the name empties it, so the notice is given once; an empty answer means there is
    // nothing to tell.
    return std::exchange(m_damagedFileKept, std::string());
}

void GameData::CheckStorage()
{
    FinishBackgroundSave();
    Qel::ProfileSystem& storage = Storage();
    m_unwritableStorageNotice.reset();
    // A forced level saves nothing, so its storage isn't even tested. Otherwise the folder is
    // tried ahead of the first save, and a failure is kept as a notice instead of being returned.
    if (IsLevelForced() || storage.CheckWritable() == Qel::ProfileSystem::StatusOk)
        return;
    const std::string path = storage.GetProfilePath();
    Qel::Warning(Qel::Sprintf("The profiles cannot be saved: the folder of \"%s\" cannot be written\n", path.c_str()));
    m_unwritableStorageNotice = path;
}

std::optional<std::string> GameData::TakeUnwritableStorageNotice()
{
    return std::exchange(m_unwritableStorageNotice, std::nullopt);
}

std::optional<std::string> GameData::TakeStayingDamagedFileNotice()
{
    return std::exchange(m_damagedFileStaysNotice, std::nullopt);
}
