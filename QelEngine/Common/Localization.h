#pragma once
// The dictionary: one table of localised strings, loaded from "Dictionary.txt". Every entry is a
// key in square brackets followed by its value, which runs to the next opening bracket, so a
// value may span lines. Texts beginning with "$" are looked up here when they are displayed.

#include <map>
#include <string>
#include <string_view>

namespace Qel {

class Localization {
public:
    Localization() = default;

    // Reads the dictionary when the bundle system has the file; nothing happens when it is
    // missing. A UTF-8 byte-order mark is skipped; a UTF-16 or UTF-32 file is fatal ("Unsupported
    // byte order in '%s'"). Entries add to the table; a key given again replaces its value.
    void Load(const std::string& path);
    // The same on the file's bytes; name is used in messages.
    void LoadFromText(std::string_view text, const std::string& name);
    // The value, or the empty string when the key is absent.
    std::string GetString(const std::string& key) const;

    const std::map<std::string, std::string>& GetEntries() const { return m_entries; }

private:
    std::string m_name;
    std::map<std::string, std::string> m_entries;
};

} // namespace Qel
