/*
 * Supplies the end-of-file test and the file import that bundles inherit; the import goes through
 * the virtual OpenFile, WriteFile and CloseFile, so it follows the rules of the bundle it is
 * called on.
 */
#include "QelEngine/Common/Bundle.h"

#include <climits>
#include <memory>

namespace Qel {

bool Bundle::IsFileAtEof(FileHandle* handle)
{
    return handle->position >= handle->size;
}

bool Bundle::ImportFile(const std::string& sourcePath, const std::string& destinationPath)
{
    FileSystem& fs = FileSystem::Instance();
    FileHandle* source = fs.OpenFile(sourcePath, ModeRead | ModeShareRead);
    if (!source)
        return false;
    const int64_t size = fs.GetFileSize(source);
    if (size > INT32_MAX) {
        fs.CloseFile(source);
        return false;
    }
    const auto count = static_cast<int32_t>(size);
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(count > 0 ? count : 1));
    const int32_t read = fs.ReadFile(source, buffer.get(), count);
    fs.CloseFile(source);
    if (read != count)
        return false;
    // The source is read whole and closed first, so a failed read leaves an existing destination
    // untouched.
    FileHandle* destination = OpenFile(destinationPath, ModeReplace);
    if (!destination)
        return false;
    const bool ok = WriteFile(destination, buffer.get(), count) == count;
    CloseFile(destination);
    return ok;
}

} // namespace Qel
