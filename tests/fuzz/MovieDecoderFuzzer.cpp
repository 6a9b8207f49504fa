// Feeds arbitrary bytes to a movie texture as an ".ogv" file (and, when the first byte asks, part
// of them as its "_alpha" companion), then plays it: updates over several passes of a looped movie,
// each new frame converted and uploaded to the headless device, decoding on the caller or ahead on
// the decoding thread. Another bit of the first byte recomputes the checksum of every page, so
// that mutated pages reach the video decoder instead of being dropped. Refusing the file is fine;
// a crash, a hang, a leak or undefined behaviour is a failure.

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Platforms/Win32/Win32MovieTexture.h"

#include "FuzzSupport.h"

#include <ogg/ogg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Fuzz {

// The headless device and a folder of the bundle system, made once for the process.
struct Stage : HeadlessDevice {
    Stage() : HeadlessDevice(16, 16), folder("qelmovie") { folder.Mount(); }

    void Write(const std::string& name, const uint8_t* data, size_t size) const
    {
        folder.Write(name, std::string(reinterpret_cast<const char*>(data), size));
    }
    void Remove(const std::string& name) const { std::filesystem::remove(folder.Path() + "/" + name); }

    GameTest::StageFolder folder;
};

// Gives every complete Ogg page of the bytes its right checksum.
void FixPageChecksums(std::vector<uint8_t>& bytes)
{
    size_t p = 0;
    while (p + 27 <= bytes.size()) {
        if (std::memcmp(bytes.data() + p, "OggS", 4) != 0) {
            ++p;
            continue;
        }
        const size_t segments = bytes[p + 26];
        const size_t headerLength = 27 + segments;
        if (p + headerLength > bytes.size())
            break;
        size_t bodyLength = 0;
        for (size_t i = 0; i < segments; ++i)
            bodyLength += bytes[p + 27 + i];
        if (p + headerLength + bodyLength > bytes.size())
            break;
        ogg_page page{bytes.data() + p, long(headerLength), bytes.data() + p + headerLength, long(bodyLength)};
        ogg_page_checksum_set(&page);
        p += headerLength + bodyLength;
    }
}

} // namespace Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > (1u << 20))
        return 0;
    static Fuzz::Stage stage;
    Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal);
    const uint8_t flags = data[0];
    const bool looped = flags & 1;
    const bool ahead = flags & 2;
    std::vector<uint8_t> bytes(data + 3, data + size);
    if (flags & 8)
        Fuzz::FixPageChecksums(bytes);
    size_t mainSize = bytes.size();
    if (flags & 4) {
        mainSize = std::min(mainSize, size_t(data[1]) << 8 | data[2]);
        stage.Write("m_alpha.ogv", bytes.data() + mainSize, bytes.size() - mainSize);
    } else {
        stage.Remove("m_alpha.ogv");
    }
    stage.Write("m.ogv", bytes.data(), mainSize);
    try {
        Qel::Win32::MovieTexture movie("m.ogv", looped,
                                       ahead ? Qel::Win32::MovieTexture::Decoding::Ahead
                                             : Qel::Win32::MovieTexture::Decoding::OnCaller);
        for (int32_t ms : {0, 40, 1000, 49, 3000, 0}) {
            movie.WaitForDecoder();
            movie.Update(ms);
        }
        (void)movie.IsFinished();
    } catch (const Fuzz::FatalError&) {
    }
    return 0;
}
