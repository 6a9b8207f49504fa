#pragma once
// The level-file keys of registered classes as a table of text rows: class, position of the key
// in what the class writes (its bases' keys first), key, value type and the default a new
// instance holds, in the archives' text form. The game's build writes its table to a file; the
// editor's tests compare their own with it, so a key cannot differ between the two programs.

#include <string>
#include <vector>

namespace Qel {
class ClassInfo;
}

struct KeyRow {
    std::string className;
    int order = 0;
    std::string key;
    std::string type;
    std::string defaultValue;

    bool operator==(const KeyRow&) const = default;
};

using KeyTable = std::vector<KeyRow>;

// The rows of one class, from a default instance made by its factory.
KeyTable DescribeKeys(const Qel::ClassInfo& info);

// One row a line, fields separated by tabs; ParseKeyTable reads that form back and throws
// std::runtime_error naming the line of a malformed row.
std::string FormatKeyTable(const KeyTable& table);
KeyTable ParseKeyTable(const std::string& text);

// The rows of one class in a table (empty when it has none).
KeyTable RowsOfClass(const KeyTable& table, const std::string& className);

// The differences between two tables' rows of one class, one text each; empty when they agree.
std::vector<std::string> CompareClassKeys(const KeyTable& expected, const KeyTable& actual);
