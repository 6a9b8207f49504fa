#pragma once
// Brackets around a group of siblings, kept for the scene tools; they do nothing at run time.

#include "QelEngine/Common/Actor.h"

namespace Qel {

class FolderBegin : public RTTIClass<FolderBegin, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::FolderBegin";
    static void Register();

    FolderBegin() = default;

    // Whether the tools show the group opened.
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded) { m_expanded = expanded; }

private:
    bool m_expanded = true;
};

class FolderEnd : public RTTIClass<FolderEnd, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::FolderEnd";
};

} // namespace Qel
