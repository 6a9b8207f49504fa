/*
 * Keeps the path vertex as plain text on top of GameObject; the setter stores any string without
 * checking that it names something in the level.
 */
#pragma once
// The swimmer race's boss, which follows a path.

#include "Editor/Common/GameObject.h"
#include "src/Common/ObjectKeys/BossSwimmerKeys.h"

class BossSwimmer : public Qel::RTTIClass<BossSwimmer, GameObject> {
public:
    static constexpr std::string_view ClassName = "BossSwimmer";
    static void Register();

    BossSwimmer();

    const std::string& GetPathVertex() const { return m_pathVertex; }
    void SetPathVertex(const std::string& value) { m_pathVertex = value; }

private:
    std::string m_pathVertex;
};
