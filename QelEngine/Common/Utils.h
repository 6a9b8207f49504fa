#pragma once
// Small engine-wide helpers: localised texts, texture-region suffixes, line and whole-stream reading, opening web
// documents, the performance counter, memory helpers, the platform identifier and the scene-tool
// test. The random streams are in Random.h, the fast mathematics in MathUtils.h and Vector2.h,
// the blend presets in BlendMode.h.

#include "QelEngine/Common/Aabb2.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace Qel {

class Bundle;
class Stream;

// The localised form of a text: the dictionary value of the text's key (the text without a leading
// '$', else the whole text) when the application's dictionary has a non-empty one, else the text
// as given.
std::string ExpandText(const std::string& text);

// A texture path may end in '?' and twelve lower-case hexadecimal digits: four groups of three
// giving min u, min v, max u, max v in units of 1/2048. Cuts the suffix off the path and returns
// true with the region; otherwise leaves the path alone, gives the region (0, 0)-(1, 1) and
// returns false.
bool ParseTextureRegionSuffix(std::string& path, Aabb2& region);

// The whole file as a byte string, read through the bundle system (or the given bundle). A file
// that cannot be opened or read is a panic naming it.
std::string ReadFileToString(const std::string& path);
std::string ReadFileToString(const std::string& path, Bundle& bundle);
// Whether the bundle system (or the given bundle) has a file, or a file or a folder, at path.
bool FileExists(const std::string& path);
bool FileExists(const std::string& path, Bundle& bundle);
bool PathExists(const std::string& path);
bool PathExists(const std::string& path, Bundle& bundle);

// Everything from position 0 to the end of the stream as a byte string.
std::string ReadFileToString(Stream& stream);

// The next line without its terminator ('\n', '\r' or "\r\n"); nothing at the end of the stream.
std::optional<std::string> ReadLine(Stream& stream);

// Opens an http or https address with the desktop's opener. Anything else (a local path, another
// scheme) is refused and gives false, as does an opener that cannot be started.
bool OpenDocument(const std::string& address);

uint64_t GetPerformanceCounter();
uint64_t GetPerformanceFrequency();

inline void CopyMemory(void* destination, const void* source, size_t size)
{
    std::memcpy(destination, source, size);
}
inline void MoveMemory(void* destination, const void* source, size_t size)
{
    std::memmove(destination, source, size);
}
inline void FillMemory(void* destination, size_t size, uint8_t value)
{
    std::memset(destination, value, size);
}
inline void ZeroMemory(void* destination, size_t size)
{
    std::memset(destination, 0, size);
}

// The identifier of the PC platform, which callers supporting several platforms compare with.
inline constexpr int PlatformPc = 1;
constexpr int GetPlatform()
{
    return PlatformPc;
}

namespace Win32 {

// True when the program's file name ends in "QelStudio.exe" (the makers' scene tool hosting the
// engine). Computed on the first call.
bool IsRunningInQelStudio();

namespace Detail {
// The test itself on a program path.
bool IsQelStudioPath(const std::string& programPath);
} // namespace Detail

} // namespace Win32

} // namespace Qel
