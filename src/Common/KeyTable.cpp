/*
 * Turns a class's registered properties into text rows, carries such rows to and from
 * tab-separated lines, and reports where two sets of rows differ. DescribeKeys makes the rows, and
 * FormatKeyTable and ParseKeyTable are each other's inverse. CompareClassKeys expects rows of one
 * class on each side, which RowsOfClass can pick from a larger table.
 */
#include "src/Common/KeyTable.h"

#include "QelEngine/Common/ClassInfo.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/OTextArchive.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/Vector2.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace {

std::string TypeName(const std::type_info& type)
{
    if (type == typeid(std::string))
        return "string";
    if (type == typeid(Qel::Vector2))
        return "Vector2";
    if (type == typeid(Qel::Color))
        return "Color";
    int status = 0;
    // The demangler's buffer comes from malloc, hence std::free as the deleter. If demangling
    // fails, the raw type name stands in.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string Describe(const KeyRow& row)
{
    return std::to_string(row.order) + " " + row.key + " " + row.type + " " + row.defaultValue;
}

} // namespace

KeyTable DescribeKeys(const Qel::ClassInfo& info)
{
    std::vector<Qel::PropertyInfo*> properties;
    info.GetProperties(properties, true);
    const std::unique_ptr<Qel::Object> instance(info.CreateInstance());
    KeyTable rows;
    for (const Qel::PropertyInfo* property : properties)
        rows.push_back({info.GetName(), static_cast<int>(rows.size()), property->GetName(),
                        TypeName(property->GetType()), Qel::OTextArchive::ValueText(*property, *instance, 0)});
    return rows;
}

// Fields are written unescaped: none may hold a tab or line break, which ParseKeyTable takes as
// separators.
std::string FormatKeyTable(const KeyTable& table)
{
    std::string text;
    for (const KeyRow& row : table)
        text += row.className + '\t' + std::to_string(row.order) + '\t' + row.key + '\t' + row.type + '\t' +
                row.defaultValue + '\n';
    return text;
}

KeyTable ParseKeyTable(const std::string& text)
{
    KeyTable table;
    std::istringstream lines(text);
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank lines count too, so an error names the line's real place in the text.
        ++lineNumber;
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // The text after the last tab is a field even when empty, so a row with an empty default
        // still has five.
        fields.push_back(line.substr(start));
        char* end = nullptr;
        // With a wrong field count end stays null, so the count must be tested before *end is
        // read. The empty test is needed because strtol turns an empty text into 0 with nothing
        // left over; "12x" leaves end on the x and is refused.
        const long order = fields.size() == 5 ? std::strtol(fields[1].c_str(), &end, 10) : -1;
        if (fields.size() != 5 || fields[1].empty() || *end != '\0' || order < 0 || order > 1000)
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": not a key row: " + line);
        table.push_back({fields[0], static_cast<int>(order), fields[2], fields[3], fields[4]});
    }
    return table;
}

KeyTable RowsOfClass(const KeyTable& table, const std::string& className)
{
    KeyTable rows;
    for (const KeyRow& row : table) {
        if (row.className == className)
            rows.push_back(row);
    }
    return rows;
}

// Rows are paired by index, not by key, so one inserted row makes the pairs after it differ as
// well. With 3 expected and 5 actual rows, pairs 0 to 2 are compared and rows 3 and 4 are reported
// as extra. The class name is not compared.
std::vector<std::string> CompareClassKeys(const KeyTable& expected, const KeyTable& actual)
{
    std::vector<std::string> differences;
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i) {
        const KeyRow& e = expected[i];
        const KeyRow& a = actual[i];
        if (e.order != a.order || e.key != a.key || e.type != a.type || e.defaultValue != a.defaultValue)
            differences.push_back("expected " + Describe(e) + ", found " + Describe(a));
    }
    for (size_t i = common; i < expected.size(); ++i)
        differences.push_back("missing " + Describe(expected[i]));
    for (size_t i = common; i < actual.size(); ++i)
        differences.push_back("extra " + Describe(actual[i]));
    return differences;
}
