/*
 * Gathers helper functions over the application's localisation, the bundle system, streams and the
 * host's shell, clock and process calls. The path-based readers open a FileStream and hand it to
 * the stream reader, and the existence tests without a bundle use the BundleSystem instance. The
 * scene-tool test is the only result kept between calls.
 */
#include "QelEngine/Common/Utils.h"

#include "QelEngine/Common/Application.h"
#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Localization.h"

#include "Host/Os/Process.h"
#include "Host/Os/Shell.h"
#include "Host/Os/Time.h"

namespace Qel {

namespace {

constexpr size_t RegionDigits = 12;
constexpr int32_t FileReadMode = ModeRead | ModeShareRead;

// Upper-case letters give -1 too, so a region suffix containing 8FF is not accepted.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string ExpandText(const std::string& text)
{
    const Application* application = Application::InstanceIfExists();
    if (!application || !application->localization)
        return text;
    // For "$Title" the key is "Title"; if that has no text, the caller gets "$Title" back with its
    // sign.
    std::string value = application->localization->GetString(!text.empty() && text[0] == '$' ? text.substr(1) : text);
    return value.empty() ? text : value;
}

bool ParseTextureRegionSuffix(std::string& path, Aabb2& region)
{
    region = Aabb2(0.0f, 0.0f, 1.0f, 1.0f);
    // At least 13 characters are needed, the '?' and its digits, which also keeps the index from
    // wrapping below zero.
    if (path.size() <= RegionDigits || path[path.size() - RegionDigits - 1] != '?')
        return false;
    const size_t start = path.size() - RegionDigits;
    float values[4];
    for (int group = 0; group < 4; ++group) {
        int value = 0;
        for (int k = 0; k < 3; ++k) {
            const int digit = HexDigit(path[start + static_cast<size_t>(group * 3 + k)]);
            if (digit < 0)
                return false; // not a region the tools write: the path stays as it is
            value = value * 16 + digit;
        }
        // The suffix ?000000800400 gives 0, 0, 2048/2048 = 1 and 1024/2048 = 0.5. The largest
        // group, fff, gives 4095/2048, just under 2, so values above 1 can occur.
        values[group] = static_cast<float>(value) / 2048.0f;
    }
    region = Aabb2(values[0], values[1], values[2], values[3]);
    path.resize(start - 1);
    return true;
}

std::string ReadFileToString(const std::string& path)
{
    FileStream stream(path, FileReadMode);
    return ReadFileToString(stream);
}

std::string ReadFileToString(const std::string& path, Bundle& bundle)
{
    FileStream stream(path, FileReadMode, bundle);
    return ReadFileToString(stream);
}

bool FileExists(const std::string& path)
{
    return FileExists(path, BundleSystem::Instance());
}

bool FileExists(const std::string& path, Bundle& bundle)
{
    return bundle.Exists(path, KindFile);
}

bool PathExists(const std::string& path)
{
    return PathExists(path, BundleSystem::Instance());
}

bool PathExists(const std::string& path, Bundle& bundle)
{
    return bundle.Exists(path, KindFile | KindFolder);
}

std::string ReadFileToString(Stream& stream)
{
    const int32_t size = stream.GetSize();
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    stream.Seek(0, Stream::FromStart);
    const int32_t got = text.empty() ? 0 : stream.Read(text.data(), size, true);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

std::optional<std::string> ReadLine(Stream& stream)
{
    uint8_t byte = 0;
    // Nothing is returned only when no byte is left; an empty line comes back as an empty string
    // and so differs from the end.
    if (!stream.ReadByte(byte))
        return std::nullopt;
    std::string line;
    do {
        if (byte == '\n')
            break;
        if (byte == '\r') {
            uint8_t next = 0;
            // Peeking leaves the byte after a lone '\r' for the next call, so "a\rb" gives "a" and
            // then "b".
            if (stream.PeekByte(next) && next == '\n')
                stream.ReadByte(next);
            break;
        }
        line.push_back(static_cast<char>(byte));
    } while (stream.ReadByte(byte));
    return line;
}

bool OpenDocument(const std::string& address)
{
    return Host::Os::OpenUrl(address);
}

uint64_t GetPerformanceCounter()
{
    return Host::Os::Counter();
}

uint64_t GetPerformanceFrequency()
{
    return Host::Os::CounterFrequency();
}

namespace Win32 {

namespace Detail {

bool IsQelStudioPath(const std::string& programPath)
{
    static constexpr char StudioName[] = "QelStudio.exe";
    constexpr size_t nameLength = sizeof StudioName - 1;
    // The name has 13 characters and the path must have at least 15, so the subtraction cannot
    // wrap and the bare name gives false. The comparison is case-sensitive.
    return programPath.size() > 14 &&
           programPath.compare(programPath.size() - nameLength, nameLength, StudioName) == 0;
}

} // namespace Detail

bool IsRunningInQelStudio()
{
    static const bool running = Detail::IsQelStudioPath(Host::Os::ProgramPath());
    return running;
}

} // namespace Win32

} // namespace Qel
