#pragma once
// A text-archive reader that opens its own file through the bundle system.

#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/ITextArchive.h"

namespace Qel {

class Bundle;

class ITextFileArchive : public ITextArchive {
public:
    // Opens path for reading, shared (a missing file is the file stream's panic); the archive's
    // name is the path.
    explicit ITextFileArchive(const std::string& path);
    // The same through another bundle than the bundle system.
    ITextFileArchive(const std::string& path, Bundle& bundle);
    // The reader lets go of the file before the file closes.
    ~ITextFileArchive() override;

    FileStream& GetStream() { return m_file; }

private:
    // Constructed after the reader, which does not touch its stream before the first read.
    FileStream m_file;
};

} // namespace Qel
