/*
 * Each class hands a fixed set of arguments to its base constructor and adds no state or methods
 * of its own, so a creature differs from its siblings by its class and those arguments. ClassName
 * matches the C++ name, while the first constructor argument is a separate text that may differ
 * from it.
 */
#pragma once
// The creatures with no keys of their own: those of Creature, with each class's own radius.

#include "Editor/Common/Creature.h"

class Stem : public Qel::RTTIClass<Stem, Creature> {
public:
    static constexpr std::string_view ClassName = "Stem";
    Stem() : RTTIClass("Stem", 0.15f, 0.15f) {}
};

class Puffer : public Qel::RTTIClass<Puffer, Creature> {
public:
    static constexpr std::string_view ClassName = "Puffer";
    // "Puffer2" is not the ClassName, so neither text can be derived from the other. The nullptr
    // fills the fourth place so that "Attack" can be given as the fifth.
    Puffer() : RTTIClass("Puffer2", 0.38f, 0.38f, nullptr, "Attack") {}
};

class Chaser : public Qel::RTTIClass<Chaser, Creature> {
public:
    static constexpr std::string_view ClassName = "Chaser";
    Chaser() : RTTIClass("Chaser", 0.29f, 0.37f) {}
};

class Chomper : public Qel::RTTIClass<Chomper, Creature> {
public:
    static constexpr std::string_view ClassName = "Chomper";
    // As in Puffer, nullptr holds the fourth place and the fifth argument is given, here "Editor".
    Chomper() : RTTIClass("Chomper", 0.34f, 0.34f, nullptr, "Editor") {}
};

class Thief : public Qel::RTTIClass<Thief, Creature> {
public:
    static constexpr std::string_view ClassName = "Thief";
    Thief() : RTTIClass("Thief", 0.23f, 0.3f) {}
};

class Merger : public Qel::RTTIClass<Merger, Creature> {
public:
    static constexpr std::string_view ClassName = "Merger";
    // The first argument is "Morpher" although the class is Merger; a search for one name does not
    // find the other.
    Merger() : RTTIClass("Morpher", 0.16f, 0.3f) {}
};

class MrGeneric : public Qel::RTTIClass<MrGeneric, Creature> {
public:
    static constexpr std::string_view ClassName = "MrGeneric";
    MrGeneric() : RTTIClass("MrGeneric", 0.35f, 0.37f) {}
};

class CrystalShark : public Qel::RTTIClass<CrystalShark, Creature> {
public:
    static constexpr std::string_view ClassName = "CrystalShark";
    // The three CrystalShark classes pass the same two numbers, 0.69 and 0.5, and differ only in
    // their names. Nothing ties the numbers together, so a change to one class leaves the other
    // two as they were.
    CrystalShark() : RTTIClass("CrystalShark", 0.69f, 0.5f) {}
};

class CrystalShark2 : public Qel::RTTIClass<CrystalShark2, Creature> {
public:
    static constexpr std::string_view ClassName = "CrystalShark2";
    CrystalShark2() : RTTIClass("CrystalShark2", 0.69f, 0.5f) {}
};

class CrystalShark3 : public Qel::RTTIClass<CrystalShark3, Creature> {
public:
    static constexpr std::string_view ClassName = "CrystalShark3";
    CrystalShark3() : RTTIClass("CrystalShark3", 0.69f, 0.5f) {}
};

class BubbleMaker : public Qel::RTTIClass<BubbleMaker, Creature> {
public:
    static constexpr std::string_view ClassName = "BubbleMaker";
    BubbleMaker() : RTTIClass("BubbleMaker", 0.41f, 0.37f) {}
};


class TankFish : public Qel::RTTIClass<TankFish, Creature> {
public:
    static constexpr std::string_view ClassName = "TankFish";
    // Another pair of differing names: "Tank" here, "TankFish" as ClassName.
    TankFish() : RTTIClass("Tank", 0.5f, 0.5f) {}
};

class Squid : public Qel::RTTIClass<Squid, Creature> {
public:
    static constexpr std::string_view ClassName = "Squid";
    // The first argument is "InkFish", not the ClassName.
    Squid() : RTTIClass("InkFish", 0.53f, 0.4f) {}
};

class Beholder : public Qel::RTTIClass<Beholder, Creature> {
public:
    static constexpr std::string_view ClassName = "Beholder";
    // The first argument is longer than the ClassName "Beholder".
    Beholder() : RTTIClass("AquaticBeholder", 0.29f, 0.35f) {}
};
