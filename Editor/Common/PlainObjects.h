/*
 * Each class derives from GameObject through RTTIClass and adds only its name and a constructor
 * without arguments. The constructors are defined out of line, which keeps the visuals' headers
 * out of this one. With no fields of their own, objects of these classes differ from one another
 * by class and by the look set on construction.
 */
#pragma once
// The placeable objects with no keys of their own: the keys of GameObject and a stand-in look.

#include "Editor/Common/GameObject.h"

class Avatar : public Qel::RTTIClass<Avatar, GameObject> {
public:
    // The same text as the class's identifier, here and in the classes below; the actor a
    // constructor asks for is named separately.
    static constexpr std::string_view ClassName = "Avatar";
    Avatar();
};

class AnglerFish : public Qel::RTTIClass<AnglerFish, GameObject> {
public:
    static constexpr std::string_view ClassName = "AnglerFish";
    AnglerFish();
};

class Shell : public Qel::RTTIClass<Shell, GameObject> {
public:
    static constexpr std::string_view ClassName = "Shell";
    Shell();
};

class BossFighter : public Qel::RTTIClass<BossFighter, GameObject> {
public:
    static constexpr std::string_view ClassName = "BossFighter";
    // Asks for an actor under another name, "FighterEnemy".
    BossFighter();
};

class BubbleWall : public Qel::RTTIClass<BubbleWall, GameObject> {
public:
    static constexpr std::string_view ClassName = "BubbleWall";
    BubbleWall();
};

class Landmark : public Qel::RTTIClass<Landmark, GameObject> {
public:
    static constexpr std::string_view ClassName = "Landmark";
    // The one constructor here that makes its look from an image instead of a scene actor.
    Landmark();
};

// The five plant classes share no base of their own below GameObject, so something meant for all
// plants has to be added to each of them.
class PlantSpeedBurst : public Qel::RTTIClass<PlantSpeedBurst, GameObject> {
public:
    static constexpr std::string_view ClassName = "PlantSpeedBurst";
    PlantSpeedBurst();
};

class PlantSuperGlow : public Qel::RTTIClass<PlantSuperGlow, GameObject> {
public:
    static constexpr std::string_view ClassName = "PlantSuperGlow";
    PlantSuperGlow();
};

class PlantPyraBlast : public Qel::RTTIClass<PlantPyraBlast, GameObject> {
public:
    static constexpr std::string_view ClassName = "PlantPyraBlast";
    PlantPyraBlast();
};

class PlantFortune : public Qel::RTTIClass<PlantFortune, GameObject> {
public:
    static constexpr std::string_view ClassName = "PlantFortune";
    PlantFortune();
};

class PlantSticky : public Qel::RTTIClass<PlantSticky, GameObject> {
public:
    static constexpr std::string_view ClassName = "PlantSticky";
    PlantSticky();
};
