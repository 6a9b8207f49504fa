#pragma once
// Storage of the game's settings and player profiles: one binary blob per product version, moved
// between a memory stream and a checksummed file. Every operation reports a status code.

#include <cstdint>
#include <string>

namespace Qel {

class MemoryStream;

class ProfileSystem {
public:
    enum Status : int32_t {
        StatusOk = 0,
        StatusNoProfile = 1,  // missing, unreadable, or no storage folder
        StatusCorrupt = 2,    // too short, wrong length or wrong checksum
        StatusNoSpace = 4,    // not enough free space, or the check failed
        StatusWriteFailed = 5 // could not be opened or written
    };
    static constexpr int32_t InitialRequiredSpace = 131072;

    // The engine's profile storage (created on first use).
    static ProfileSystem& Instance();

    ProfileSystem(const ProfileSystem&) = delete;
    ProfileSystem& operator=(const ProfileSystem&) = delete;

    virtual std::string GetProfilePath() { return {}; }
    virtual int32_t IsProfileValid() = 0;
    virtual int32_t CheckFreeSpace() = 0;
    virtual bool DeleteProfile() = 0;
    // Moves a stored profile that cannot be loaded out of the way of the next save, to a name
    // beside it that nothing holds yet, so that it is never written over. The new path, or empty
    // when it could not be moved (or the storage keeps no files).
    virtual std::string KeepDamagedProfile() { return {}; }
    // Whether a save could be written now: StatusOk, else StatusWriteFailed when the folder the
    // profile goes to cannot be made or written in. Leaves no file behind.
    virtual int32_t CheckWritable() { return StatusOk; }
    virtual int32_t Load(MemoryStream& out) = 0;
    virtual int32_t Save(MemoryStream& in) = 0;
    virtual ~ProfileSystem() = default;

    int32_t GetStatus() const { return m_status; }
    int32_t GetRequiredSpace() const { return m_requiredSpace; }

protected:
    ProfileSystem() = default;

    int32_t Report(int32_t status)
    {
        m_status = status;
        return status;
    }
    void RaiseRequiredSpace(int64_t size);

    int32_t m_status = StatusOk;
    int32_t m_requiredSpace = InitialRequiredSpace; // never lowered
};

} // namespace Qel
