/*
 * Turns ".attributes" files into lists of rules, one list per attribute name, and answers lookups
 * from them. The order of a list is its priority: LoadAll reads parents before subfolders,
 * LoadFile appends, and Lookup searches from the back. Targets and looked-up paths are normalised,
 * stripped of file extensions and lower-cased in the same way, because they are compared as plain
 * text.
 */
#include "QelEngine/Common/DirectoryAttributes.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Lexer.h"
#include "QelEngine/Common/StringUtils.h"

namespace Qel {

namespace {

constexpr const char* AttributesFileName = ".attributes";

// Whether target covers key as a run of whole path components: "ui" covers "ui" and "ui/logo"
// but not "uiextra/logo"; the root's empty target covers everything.
bool Covers(const std::string& target, const std::string& key)
{
    // A target ending in '/' carries its boundary in itself: "ui/" covers "ui/logo" but not "ui".
    if (target.size() > key.size() || key.compare(0, target.size(), target) != 0)
        return false;
    return target.empty() || target.size() == key.size() || target.back() == '/' || key[target.size()] == '/';
}

} // namespace

DirectoryAttributes& DirectoryAttributes::Instance()
{
    static DirectoryAttributes attributes;
    return attributes;
}

void DirectoryAttributes::LoadAll()
{
    LoadAll(BundleSystem::Instance());
}

void DirectoryAttributes::LoadAll(Bundle& bundle)
{
    m_rules.clear();
    std::vector<std::string> folders;
    bundle.ListFiles(folders, "", ListFoldersFlag, true);
    // The empty string stands for the root, put in front so that its rules are the weakest.
    folders.insert(folders.begin(), std::string());
    for (const std::string& folder : folders) {
        const std::string file = FileSystem::CombinePath(folder, AttributesFileName);
        if (bundle.Exists(file, KindFile))
            LoadFile(file, folder, bundle);
    }
}

void DirectoryAttributes::LoadFile(const std::string& file, const std::string& folder)
{
    LoadFile(file, folder, BundleSystem::Instance());
}

void DirectoryAttributes::LoadFile(const std::string& file, const std::string& folder, Bundle& bundle)
{
    FileStream stream(file, ModeRead, bundle);
    Lexer lexer(stream, file);
    lexer.SkipWhitespace();
    while (!lexer.IsEof()) {
        const std::string targetName = lexer.ReadString();
        const std::string name = ToLower(lexer.ReadIdentifier());
        if (name.empty())
            lexer.SyntaxError("Missing attribute name");
        // Read before the target is checked, so that skipping a rule with a missing target leaves
        // the lexer at the next triple.
        std::string value = lexer.ReadString();
        lexer.SkipWhitespace();

        std::string target;
        if (targetName == "*") {
            target = folder;
        } else {
            target = FileSystem::CombinePath(folder, targetName);
            // Without its extension, a rule for "logo.png" also answers for "logo.dds".
            if (bundle.Exists(target, KindFile))
                target = FileSystem::RemoveExtension(target);
            else if (bundle.Exists(target, KindFolder))
                target += '/';
            else
                continue;
        }
        target = ToLower(FileSystem::NormalizePath(target));
        m_rules[name].push_back({std::move(target), std::move(value)});
    }
}

std::string DirectoryAttributes::Lookup(const std::string& path, const std::string& name,
                                        const std::string& defaultValue) const
{
    const auto it = m_rules.find(ToLower(name));
    if (it == m_rules.end())
        return defaultValue;
    const std::string key = ToLower(FileSystem::RemoveExtension(FileSystem::NormalizePath(path)));
    // Backwards, so the latest rule wins. If the root's "*" says "true" and that of "ui" says
    // "false", "ui/logo.png" becomes the key "ui/logo" and gets "false".
    for (auto rule = it->second.rbegin(); rule != it->second.rend(); ++rule)
        if (Covers(rule->target, key))
            return rule->value;
    return defaultValue;
}

bool DirectoryAttributes::GetBool(const std::string& path, const std::string& name, bool defaultValue) const
{
    // The empty default makes a missing value look like an empty one. Other text than "true", such
    // as "1", gives false even when the default is true.
    const std::string text = Lookup(path, name, std::string());
    if (text.empty())
        return defaultValue;
    return ToLower(text) == "true";
}

} // namespace Qel
