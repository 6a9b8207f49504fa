#pragma once
// Builds a class descriptor text in the one-line layout the engine's classes use:
//
//   'Metadata::Class' {<TAB>Name '$CLASS_NAME$'<TAB>Properties [<TAB><TAB>'Metadata::BoolProperty'
//   { Name 'Visible' Group 2 }<TAB>]}
//
// A class's Register passes a function that makes the text to its ClassInfo's SetMetadata, which
// calls it when the descriptor is first asked for and puts in the name:
//
//   StaticClassInfo().SetMetadata([] {
//       return ClassDescriptor()
//           .Property("Bool", "Visible", "Group 2")
//           .Property("Path", "Source", "Wildcard 'Scene files (*.scene)|*.scene'")
//           .Text();
//   });

#include <string>

namespace Qel {

class ClassDescriptor {
public:
    // kind: Bool, Int, Float, String, Path, Font, Enum, BitMask, Color, Vector2, RandomPair or
    // SkinningWeights; attributes: "Name value" pairs separated by single blanks, as written.
    ClassDescriptor& Property(const std::string& kind, const std::string& name, const std::string& attributes = {});

    // Without properties: the minimal descriptor, header, tab, Name field and closing brace.
    std::string Text() const;

private:
    std::string m_properties;
};

} // namespace Qel
