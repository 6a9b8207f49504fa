/*
 * Declares a common fruit base and five kinds that differ in class name and actor alone, with no
 * values beyond those of GameObject.
 */
#pragma once
// The fruits: their base, which no tool offers, and the five kinds.

#include "Editor/Common/GameObject.h"

// It has no constructor that picks an actor, so a plain Fruit has no visual and HitTest is false
// for it.
class Fruit : public Qel::RTTIClass<Fruit, GameObject> {
public:
    static constexpr std::string_view ClassName = "Fruit";
    static void Register();
};

// Derives from Fruit rather than GameObject, as the other kinds do.
class FruitSpeedBurst : public Qel::RTTIClass<FruitSpeedBurst, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitSpeedBurst";
    FruitSpeedBurst();
};

class FruitSuperGlow : public Qel::RTTIClass<FruitSuperGlow, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitSuperGlow";
    FruitSuperGlow();
};

class FruitPyraBlast : public Qel::RTTIClass<FruitPyraBlast, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitPyraBlast";
    FruitPyraBlast();
};

class FruitFortune : public Qel::RTTIClass<FruitFortune, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitFortune";
    FruitFortune();
};

class FruitSticky : public Qel::RTTIClass<FruitSticky, Fruit> {
public:
    static constexpr std::string_view ClassName = "FruitSticky";
    FruitSticky();
};
