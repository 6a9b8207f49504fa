#pragma once
// Named values that ".attributes" files attach to their folder, its subfolders or single files,
// read once at start-up and answered from memory (for example whether a texture wants mip maps).
//
// A file holds triples until its end: a quoted target ("*" for the folder and everything under it,
// or the name of a file or subfolder in it), an attribute name (case-insensitive) and a quoted
// value. A later rule beats an earlier one: a subfolder's file beats its parent's, a later line
// an earlier line.

#include <map>
#include <string>
#include <vector>

namespace Qel {

class Bundle;

class DirectoryAttributes {
public:
    // Created on first use, destroyed at exit.
    static DirectoryAttributes& Instance();

    DirectoryAttributes() = default;
    DirectoryAttributes(const DirectoryAttributes&) = delete;
    DirectoryAttributes& operator=(const DirectoryAttributes&) = delete;

    // Rebuilds everything from every ".attributes" file of the bundle system (or another bundle):
    // the root's first, then every folder's in sorted order, so parents come before subfolders.
    void LoadAll();
    void LoadAll(Bundle& bundle);
    // Adds the rules of one file that belongs to folder. Bad syntax is fatal, naming the file.
    void LoadFile(const std::string& file, const std::string& folder);
    void LoadFile(const std::string& file, const std::string& folder, Bundle& bundle);

    // The value of the last rule whose target covers path (whole path components; extensions
    // ignored on both sides), else the default.
    std::string Lookup(const std::string& path, const std::string& name, const std::string& defaultValue) const;
    // Whether that value, lower-cased, is "true"; an empty or missing value gives the default.
    bool GetBool(const std::string& path, const std::string& name, bool defaultValue) const;

    void Clear() { m_rules.clear(); }

private:
    struct Rule {
        std::string target; // normalised, lower-case; a folder's own rule has no trailing '/'
        std::string value;
    };

    std::map<std::string, std::vector<Rule>> m_rules; // by lower-case attribute name
};

} // namespace Qel
