#pragma once
// The platform's profile storage in the user's own data folder ($XDG_DATA_HOME, else
// ~/.local/share). Saves replace the file atomically; the file is readable by its owner only.

#include "QelEngine/Common/ProfileSystem.h"

namespace Qel::Win32 {

class ProfileSystem : public Qel::ProfileSystem {
public:
    // "<data folder>/<CompanyName>/<ProductName>/Profile_<ProductVersion>.dat", recomputed from the
    // settings on every call.
    std::string GetProfilePath() override;
    int32_t IsProfileValid() override;
    // Free space on the file system that holds the profile.
    int32_t CheckFreeSpace() override;
    bool DeleteProfile() override;
    // "<profile>.damaged", else "<profile>.damaged-2" and so on up to -99.
    std::string KeepDamagedProfile() override;
    // Makes the profile's folder as a save does and writes a temporary file in it, removed at once.
    int32_t CheckWritable() override;
    int32_t Load(MemoryStream& out) override;
    int32_t Save(MemoryStream& in) override;

    bool IsUsable() const { return m_usable; }
    const std::string& GetProfileFolder() const { return m_profileFolder; }

protected:
    ProfileSystem();
    ~ProfileSystem() override = default;

private:
    // Reads the whole profile file; false when it cannot be opened or read.
    bool ReadProfileFile(std::string& bytes, int64_t& fileSize);

    std::string m_profileFolder; // with a trailing "/"
    std::string m_profilePath;
    bool m_usable = false;
};

} // namespace Qel::Win32
