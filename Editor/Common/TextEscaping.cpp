/*
 * Converts text to its one-line form and back in a single pass each way.
 */
#include "Editor/Common/TextEscaping.h"

std::string EscapeNewlines(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\\')
            shown += "\\\\";
        else
            shown += c;
    }
    return shown;
}

std::string UnescapeNewlines(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // At the end '\0' matches neither escape, so a trailing backslash is copied as it is.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == 'n' || next == '\\')) {
            plain += next == 'n' ? '\n' : '\\';
            // Skips the pair's second character: two backslashes and an n give one backslash and
            // an n, not a line break.
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}
