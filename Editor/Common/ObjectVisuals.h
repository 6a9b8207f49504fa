#pragma once
// Where the editor's objects get their looks: copies of named actors of the game's scene files,
// each file read once into a scene cache, and the editor's own images. Objects are made by class
// name, with no arguments, so the source they use is the one installed by a Scope while they are
// made; with none installed (tools, tests of the keys) every object shows a square stand-in.
//
// An actor the data lacks never ends the editor: the object shows the stand-in, and the first
// time that actor of that file is asked for, a warning names both.

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Qel {
class Graphic;
class Image;
} // namespace Qel

class SceneCache;

class ObjectVisuals {
public:
    // The scene files and images the objects use, as paths of the mounted data.
    static constexpr const char* Characters = "Data/characters.scene";
    static constexpr const char* Items = "Data/items.scene";
    static constexpr const char* Effects = "Data/effects.scene";
    static constexpr const char* BadTurtlesDemo = "Data/bad_turtles_demo.scene";
    static constexpr const char* DrUrchinDemo = "Data/dr_urchin_demo.scene";
    static constexpr const char* BulbImage = "Editor/bulb.png";
    static constexpr const char* TargetImage = "Editor/target.png";

    explicit ObjectVisuals(SceneCache& scenes);
    ObjectVisuals(const ObjectVisuals&) = delete;
    ObjectVisuals& operator=(const ObjectVisuals&) = delete;

    // Makes a source the one objects use until the scope ends, which puts back the one before.
    class Scope {
    public:
        explicit Scope(ObjectVisuals& visuals);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ObjectVisuals* previous;
    };

    // The installed source, or null.
    static ObjectVisuals* Current();

    // A new copy, owned by the caller, of the named actor found anywhere below the scene of the
    // file, in the file's pixels; the stand-in when the file or the actor is missing; null when the
    // actor is no graphic.
    Qel::Graphic* CloneSceneActor(const std::string& file, const std::string& actor);
    // The warnings given so far, in order.
    const std::vector<std::string>& GetWarnings() const { return warnings; }

    // A new image of the file, owned by the caller, at its picture's size and pivoted on its centre.
    static Qel::Image* CreateImageVisual(const std::string& path);
    // The square stand-in, one game unit wide once an object shows it.
    static Qel::Graphic* CreatePlaceholder();

private:
    SceneCache& scenes;
    std::set<std::pair<std::string, std::string>> missing;
    std::vector<std::string> warnings;
};

// The visual of an object being made: through the installed source, else the stand-in.
Qel::Graphic* CloneSceneActor(const std::string& file, const std::string& actor);
// An image through the installed source, else the stand-in.
Qel::Graphic* CreateImageVisual(const std::string& path);
