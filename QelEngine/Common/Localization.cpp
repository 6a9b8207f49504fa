#include "QelEngine/Common/Localization.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

#include <algorithm>

namespace Qel {

namespace {

enum class ByteOrder { None, Utf8, Other };

// The byte-order mark at the start of the file, and how many bytes it takes.
ByteOrder DetectByteOrder(std::string_view text, size_t& markLength)
{
    markLength = 0;
    const auto at = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : -1; };
    if (at(0) == 0xFE && at(1) == 0xFF)
        return ByteOrder::Other; // UTF-16 big-endian
    if (at(0) == 0xFF && at(1) == 0xFE)
        return ByteOrder::Other; // UTF-16 little-endian (or UTF-32 little-endian)
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        markLength = 3;
        return ByteOrder::Utf8;
    }
    if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF)
        return ByteOrder::Other; // UTF-32 big-endian
    return ByteOrder::None;
}

// A value may start on the line after its key, and up to two line ends after it are not part
// of it; line breaks inside it stay as they are.
std::string TrimValue(std::string_view value)
{
    if (!value.empty() && value.front() == '\r')
        value.remove_prefix(1);
    if (!value.empty() && value.front() == '\n')
        value.remove_prefix(1);
    for (int i = 0; i < 2; ++i) {
        if (!value.empty() && value.back() == '\n')
            value.remove_suffix(1);
        if (!value.empty() && value.back() == '\r')
            value.remove_suffix(1);
    }
    return std::string(value);
}

} // namespace

void Localization::Load(const std::string& path)
{
    if (!FileExists(path))
        return;
    LoadFromText(ReadFileToString(path), path);
}

void Localization::LoadFromText(std::string_view text, const std::string& name)
{
    size_t position = 0;
    if (DetectByteOrder(text, position) == ByteOrder::Other)
        QEL_PANIC(Sprintf("Unsupported byte order in '%s'", ShownInMessage(name).c_str()));
    while (position < text.size()) {
        const size_t open = text.find('[', position);
        if (open == std::string_view::npos)
            break; // text after the last value that opens no entry
        const size_t keyStart = open + 1;
        const size_t close = text.find(']', keyStart);
        if (close == std::string_view::npos) {
            const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + long(open), '\n'));
            Warning(Sprintf("Dictionary key without its closing ']': the rest of the file is taken as a key\n "
                            "File: %s, line %d\n",
                            name.c_str(), line));
        }
        const size_t keyEnd = std::min(close, text.size());
        const size_t valueStart = std::min(keyEnd + 1, text.size());
        const size_t valueEnd = std::min(text.find('[', valueStart), text.size());
        const std::string key(text.substr(keyStart, keyEnd - keyStart));
        if (!key.empty())
            m_entries[key] = TrimValue(text.substr(valueStart, valueEnd - valueStart));
        position = valueEnd;
    }
}

std::string Localization::GetString(const std::string& key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? std::string() : found->second;
}

} // namespace Qel
