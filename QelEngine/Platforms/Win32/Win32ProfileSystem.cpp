/*
 * Stores one profile file, a header followed by the payload, under the user's data folder. The
 * constructor finds that folder, and when it fails the load, save and check operations answer with
 * a failure status or an empty name. Those operations first call GetProfilePath, which refreshes
 * the m_profilePath that the helpers and file calls then use. Loading reads the whole file and
 * lets ProfileContainer decode it, while saving writes header and payload through an atomic
 * writer. The sizes seen on the way go to RaiseRequiredSpace, and CheckFreeSpace compares
 * m_requiredSpace with what the disk has left.
 */
#include "QelEngine/Platforms/Win32/Win32ProfileSystem.h"

#include "Host/Os/File.h"
#include "Host/Os/Folder.h"
#include "QelEngine/Common/CoreUtils.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileContainer.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/VarManager.h"

#include <cerrno>
#include <climits>

namespace Qel {

ProfileSystem& ProfileSystem::Instance()
{
    return SubSystemSingleton<ProfileSystem, Win32::ProfileSystem>::Instance();
}

namespace Win32 {

namespace {

// Both modes give rights to the owner alone; the folder also has the execute bit, without which it
// could not be entered.
constexpr unsigned PrivateFolder = 0700;
constexpr unsigned PrivateFile = 0600;

// The nearest folder of the path that exists, so free space can be asked before the profile's
// own folders are made.
std::string NearestExistingFolder(std::string path)
{
    // Cuts one name off the end per round: with only "/data" present, "/data/Acme/Game" becomes
    // "/data/Acme" and then "/data". A cut at the leading slash keeps "/", and a relative name
    // with no slash left gives ".".
    while (!path.empty() && Host::Os::PathKind(path) != Host::Os::Kind::Folder) {
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        path.resize(slash == 0 ? 1 : slash);
    }
    return path;
}

} // namespace

ProfileSystem::ProfileSystem()
{
    const std::string folder = Host::Os::UserDataFolder();
    if (folder.empty() || !Host::Os::MakeFolders(folder, PrivateFolder))
        return;
    m_profileFolder = FileSystem::NormalizePath(folder + "/");
    m_usable = true;
}

std::string ProfileSystem::GetProfilePath()
{
    VarManager& vars = VarManager::Instance();
    // Storing the path is part of the job: ReadProfileFile and DeleteProfile use m_profilePath as
    // they find it, so this has to run before them.
    m_profilePath = Sprintf("%s%s/%s/Profile_%s.dat", m_profileFolder.c_str(), vars.GetString("CompanyName").c_str(),
                            vars.GetString("ProductName").c_str(), vars.GetString("ProductVersion").c_str());
    return m_profilePath;
}

bool ProfileSystem::ReadProfileFile(std::string& bytes, int64_t& fileSize)
{
    FileSystem& fs = FileSystem::Instance();
    FileHandle* handle = fs.OpenFile(m_profilePath, ModeRead | ModeShareRead);
    if (!handle)
        return false;
    fileSize = fs.GetFileSize(handle);
    // ReadFile takes a 32-bit count, so a larger size could not be passed to it whole.
    if (fileSize > INT32_MAX) {
        fs.CloseFile(handle);
        bytes.clear();
        return true; // far too large for a profile: read as corrupt
    }
    bytes.resize(static_cast<size_t>(fileSize));
    const int32_t read = fs.ReadFile(handle, bytes.data(), static_cast<int32_t>(fileSize));
    fs.CloseFile(handle);
    // After a short read only the bytes that arrived are kept, so the unread tail does not reach
    // Decode as zeros.
    bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return true;
}

int32_t ProfileSystem::IsProfileValid()
{
    if (!m_usable)
        return Report(StatusNoProfile);
    GetProfilePath();
    FileSystem& fs = FileSystem::Instance();
    if (!fs.Exists(m_profilePath, KindFile))
        return Report(StatusNoProfile);
    const int64_t size = fs.GetFileSizeByName(m_profilePath);
    // Save asserts a payload of at least one byte, so a file no longer than the header cannot be a
    // complete profile.
    if (size <= static_cast<int64_t>(ProfileContainer::HeaderSize))
        return Report(StatusCorrupt);
    RaiseRequiredSpace(size);
    std::string bytes;
    int64_t fileSize = 0;
    if (!ReadProfileFile(bytes, fileSize))
        return Report(StatusWriteFailed);
    return Report(ProfileContainer::Decode(bytes.data(), bytes.size()) ? StatusOk : StatusCorrupt);
}

int32_t ProfileSystem::Load(MemoryStream& out)
{
    if (!m_usable)
        return Report(StatusNoProfile);
    GetProfilePath();
    Host::Os::AtomicFileWriter::RemoveLeftovers(m_profilePath);
    std::string bytes;
    int64_t fileSize = 0;
    if (!ReadProfileFile(bytes, fileSize))
        return Report(StatusNoProfile);
    // The stream is emptied only once the file has been read: without a profile the caller's
    // content stays as it was, with a corrupt one the stream ends up empty.
    out.SetSize(0);
    RaiseRequiredSpace(fileSize);
    const auto payload = ProfileContainer::Decode(bytes.data(), bytes.size());
    if (!payload)
        return Report(StatusCorrupt);
    out.Write(payload->data(), static_cast<int32_t>(payload->size()));
    // Writing left the position at the end; the caller is to read from the first byte.
    out.Seek(0, MemoryStream::FromStart);
    return Report(StatusOk);
}

int32_t ProfileSystem::CheckWritable()
{
    if (!m_usable)
        return Report(StatusWriteFailed);
    GetProfilePath();
    Host::Os::AtomicFileWriter probe;
    // The folders come first because the temporary file is created inside them. Commit is not
    // called, so an existing profile is left alone.
    if (!Host::Os::MakeFolders(FileSystem::GetDirectoryPart(m_profilePath), PrivateFolder) ||
        !probe.Begin(m_profilePath, PrivateFile)) {
        Trace(Sprintf("The profile \"%s\" cannot be written: %s\n", m_profilePath.c_str(),
                      Host::Os::FileErrorText(Host::Os::LastFileError()).c_str()));
        return Report(StatusWriteFailed);
    }
    probe.Abort();
    return Report(StatusOk);
}

int32_t ProfileSystem::Save(MemoryStream& in)
{
    QEL_ASSERT(in.GetSize() > 0);
    // Noted before anything can fail, so that after a failed save CheckFreeSpace can judge by the
    // size this save needed. The sum is taken in 64 bits, where a payload near the 32-bit limit
    // plus the header cannot overflow.
    RaiseRequiredSpace(int64_t{in.GetSize()} + static_cast<int64_t>(ProfileContainer::HeaderSize));
    if (!m_usable)
        return Report(StatusWriteFailed);
    GetProfilePath();
    const std::string folder = FileSystem::GetDirectoryPart(m_profilePath);
    if (!Host::Os::MakeFolders(folder, PrivateFolder))
        return Report(StatusWriteFailed);

    // The new profile is written beside the old one and renamed over it only when every byte is
    // on the disk: a failed save leaves the previous profile as it was. A save that was killed
    // half-way left its temporary file behind; it goes now.
    Host::Os::AtomicFileWriter::RemoveLeftovers(m_profilePath);
    const uint8_t* payload = in.GetData();
    const auto length = static_cast<uint32_t>(in.GetSize());
    uint8_t header[ProfileContainer::HeaderSize];
    ProfileContainer::EncodeHeader(payload, length, header);
    Host::Os::AtomicFileWriter writer;
    // The first step that fails skips the rest, so Commit is reached only when header and payload
    // have both been written.
    if (!writer.Begin(m_profilePath, PrivateFile) || !writer.Write(header, sizeof(header)) ||
        !writer.Write(payload, length) || !writer.Commit()) {
        Trace(Sprintf("Failed to save profile \"%s\": %s\n", m_profilePath.c_str(),
                      Host::Os::FileErrorText(Host::Os::LastFileError()).c_str()));
        return Report(StatusWriteFailed);
    }
    return Report(StatusOk);
}

int32_t ProfileSystem::CheckFreeSpace()
{
    if (!m_usable)
        return Report(StatusNoSpace);
    GetProfilePath();
    uint64_t available = 0;
    // Before the first save the profile's own folders may not exist, hence the question goes to
    // the nearest one that does. A query that fails counts as no space.
    if (!Host::Os::FreeSpace(NearestExistingFolder(FileSystem::GetDirectoryPart(m_profilePath)), available))
        return Report(StatusNoSpace);
    return Report(available < static_cast<uint64_t>(m_requiredSpace) ? StatusNoSpace : StatusOk);
}

std::string ProfileSystem::KeepDamagedProfile()
{
    constexpr int kMaxKept = 99;
    if (!m_usable)
        return {};
    GetProfilePath();
    // Renaming without replacing keeps the copies set aside earlier: with ".damaged" and
    // ".damaged-2" taken, the third round gives ".damaged-3". Only a name already in use leads to
    // the next one; another error ends the search. An empty result means the file was not moved.
    for (int i = 1; i <= kMaxKept; ++i) {
        const std::string kept = m_profilePath + (i == 1 ? std::string(".damaged") : Sprintf(".damaged-%d", i));
        if (Host::Os::RenameFileNoReplace(m_profilePath, kept))
            return kept;
        if (Host::Os::LastFileError() != EEXIST)
            break;
    }
    Error(Sprintf("The damaged profile \"%s\" could not be moved aside: %s\n", m_profilePath.c_str(),
                  Host::Os::FileErrorText(Host::Os::LastFileError()).c_str()));
    return {};
}

bool ProfileSystem::DeleteProfile()
{
    // Works on the path computed by the latest GetProfilePath and does not refresh it; before the
    // first such call it returns false.
    return !m_profilePath.empty() && FileSystem::Instance().DeleteFile(m_profilePath);
}

} // namespace Win32
} // namespace Qel
