#include "Editor/Shell/ShownText.h"

#include "QelEngine/Common/StringUtils.h"

wxString ShownText(const std::string& bytes)
{
    std::string shown;
    shown.reserve(bytes.size());
    const char* it = bytes.data();
    const char* const end = it + bytes.size();
    while (it < end) {
        const char* const start = it;
        const int length = Qel::Utf8SequenceLength(static_cast<unsigned char>(*it));
        char32_t codePoint = Qel::Utf8Next(it, end);
        // A byte that leads no sequence, a sequence cut short, broken or written longer than it
        // needs, and half of a UTF-16 pair are no character of the text: each of their bytes shows
        // as one replacement.
        std::string again;
        Qel::Utf8Append(codePoint, again);
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (length == 0 || surrogate || again.size() != size_t(it - start) ||
            again.compare(0, again.size(), start, again.size()) != 0) {
            it = start + 1;
            codePoint = Qel::ReplacementCharacter;
        } else if ((codePoint < 0x20 && codePoint != '\n' && codePoint != '\t') || codePoint == 0x7F) {
            codePoint = Qel::ReplacementCharacter;
        }
        Qel::Utf8Append(codePoint, shown);
    }
    return wxString::FromUTF8(shown);
}
