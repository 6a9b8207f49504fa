#pragma once
// Everything the game remembers about its players: the profiles, which one is current, and the
// user settings (music and effects volume, full screen). All of it is one payload in the engine's
// profile storage, which frames it with a checksum and replaces the file only once a save has
// been written whole.
//
// The payload is a settings line, "Version: %d, Profiles: %d, Current: %d, Music volume: %f,
// Sfx volume: %f, Fullscreen: %d", then one "Profile" section per profile, each followed by the
// raw bytes of that profile's saved game.

#include "src/Game/Profile.h"
#include "src/Game/ProfileWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qel {
class ProfileSystem;
class Stream;
} // namespace Qel

// The user settings stored with the profiles.
struct GameSettings {
    float musicVolume = 0.0f;
    float effectsVolume = 0.0f;
    bool fullscreen = false;
};

class GameData {
public:
    static constexpr int kMaxProfiles = 4;
    static constexpr int32_t kPayloadVersion = 0;

    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    int GetProfileCount() const { return static_cast<int>(m_profiles.size()); }
    // An index outside the profiles is an assertion failure.
    Profile& GetProfile(int index) const;
    // Null when no profile is selected.
    Profile* GetCurrentProfile() const;
    int GetCurrentIndex() const { return m_current; }
    void SetCurrentProfile(int index);
    // Appends a fresh profile, which becomes current when asked or when it is the only one.
    // Null, with a warning, when there are kMaxProfiles already.
    Profile* AddProfile(const std::string& name, bool makeCurrent);
    // The same player stays current when another is deleted; deleting the current one selects
    // the profile that takes its place, else the last one, else none.
    void DeleteProfile(int index);
    // Removes every profile; none is current.
    void Clear();

    // Something changed that the next save should write.
    bool IsDirty() const { return m_dirty; }
    void MarkDirty()
    {
        m_dirty = true;
        ++m_changes;
    }
    // A change waits to be written and the last save did not fail: what a screen saves by itself
    // as things change. After a failed save the changes wait for the next save the player's own
    // step asks for (a checkpoint, a finished level, a choice in a menu), which tries again; a
    // failing storage is not tried at every frame. A save writing in the background that holds
    // every change counts as done.
    bool IsSaveDue() const
    {
        return m_dirty && !m_lastSaveFailed && !(m_writer.IsPending() && m_writtenChanges == m_changes);
    }
    bool DidLastSaveFail() const { return m_lastSaveFailed; }

    // Writes the payload with the sound system's volumes and the window's full-screen state.
    // False, logged, when the storage failed: the profiles stored before stay as they were, and
    // the game data stays marked dirty. Also false while a damaged file that could not be moved
    // aside holds the place of the profiles: it is never written over. While a level given on the command line plays, nothing is
    // written (the player's own profiles are not the editor's to change) and the answer is true.
    bool Save();
    bool Save(const GameSettings& settings);
    // Save's work of the main thread (the payload with the volumes and the full-screen state)
    // done now, its file work on a thread of its own: the frame that asks for a save does not wait
    // for the disk. Its answer, as Save's, is taken by TakeBackgroundSave; every other use of the
    // storage (a save, a load, its path) waits for it first. A change marked meanwhile stays dirty.
    void StartBackgroundSave();
    // The answer of the save StartBackgroundSave started, once, waiting for its write if it still
    // runs; none when there is none to take.
    std::optional<bool> TakeBackgroundSave();
    // Waits for a save started in the background and books its answer for TakeBackgroundSave.
    void FinishBackgroundSave();
    // Reads the stored payload and, only when all of it is sound, replaces the profiles with it,
    // sets the sound system's volumes and gives the full-screen flag. False without a stored
    // profile or with a damaged one (which is logged); nothing changes then, but a damaged file is
    // moved aside under a name of its own (the storage's KeepDamagedProfile).
    bool Load(bool& fullscreen);
    bool Load(GameSettings& settings);

    // The payload as stored.
    void WritePayload(Qel::Stream& stream, const GameSettings& settings) const;
    // Reads a whole payload from the stream's position. On success the profiles and the current
    // index are replaced and the settings given; otherwise nothing changes and error says what
    // was wrong (sourceName and the line, for a fault in a profile section).
    bool ReadPayload(Qel::Stream& stream, const std::string& sourceName, GameSettings& settings, std::string& error);

    // The path a damaged profile file was kept under at the last load, once: empty afterwards,
    // and when none was kept.
    std::string TakeDamagedFileNotice();
    // The path of a damaged profile file that could not be moved aside at the last load (empty
    // for a storage that keeps no file), once: nothing is saved over it. Nothing afterwards, and
    // when none stays.
    std::optional<std::string> TakeStayingDamagedFileNotice();

    // Asks the storage whether a save could be written now; when it could not (the profile folder
    // is not writable), logs it and keeps the storage's path for TakeUnwritableStorageNotice.
    // Told at start-up rather than at the first save, which would fail.
    void CheckStorage();
    // The path of a storage CheckStorage found unwritable (empty for one that keeps no file),
    // once. Nothing afterwards, and when it was writable.
    std::optional<std::string> TakeUnwritableStorageNotice();

    // The storage saves and loads go to; null is the engine's (the default). No save to it has
    // failed yet, and no damaged file of it is known.
    void SetStorage(Qel::ProfileSystem* storage);
    // Where the storage keeps the profiles (empty for one that keeps no file).
    std::string GetStoragePath();

private:
    Qel::ProfileSystem& Storage() const;
    void KeepDamagedFile(Qel::ProfileSystem& storage);
    // The payload of a save, or its answer when nothing is to be written.
    std::unique_ptr<Qel::MemoryStream> PrepareSave(const GameSettings& settings, bool& answer);
    // Books what the storage answered to a save whose payload was made at the change count given.
    bool EndSave(int32_t status, uint64_t changes);
    static GameSettings CurrentSettings();

    std::vector<std::unique_ptr<Profile>> m_profiles;
    int m_current = -1;
    bool m_dirty = false;
    bool m_lastSaveFailed = false;
    Qel::ProfileSystem* m_storage = nullptr;
    std::string m_damagedFileKept;
    bool m_damagedFileStays = false;
    std::optional<std::string> m_damagedFileStaysNotice;
    std::optional<std::string> m_unwritableStorageNotice;
    // Every change marked, counted: a save clears the dirty mark only when none came after its
    // payload was made.
    uint64_t m_changes = 0;
    // The save written in the background, the change count of its payload and, once booked, its
    // answer.
    ProfileWriter m_writer;
    uint64_t m_writtenChanges = 0;
    std::optional<bool> m_backgroundAnswer;
};

// The game's one game data, which lives for the whole run.
GameData& GetGameData();
