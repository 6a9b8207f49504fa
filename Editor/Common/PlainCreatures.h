#pragma once
// The creatures with no keys of their own: those of Creature, with each class's own radius.

#include "Editor/Common/Creature.h"

class Stem : public Qel::RTTIClass<Stem, Creature> {
public:
    static constexpr std::string_view ClassName = "Stem";
    Stem() : RTTIClass(0.15f) {}
};

class Puffer : public Qel::RTTIClass<Puffer, Creature> {
public:
    static constexpr std::string_view ClassName = "Puffer";
    Puffer() : RTTIClass(0.38f) {}
};

class Chaser : public Qel::RTTIClass<Chaser, Creature> {
public:
    static constexpr std::string_view ClassName = "Chaser";
    Chaser() : RTTIClass(0.37f) {}
};

class Chomper : public Qel::RTTIClass<Chomper, Creature> {
public:
    static constexpr std::string_view ClassName = "Chomper";
    Chomper() : RTTIClass(0.34f) {}
};

class Thief : public Qel::RTTIClass<Thief, Creature> {
public:
    static constexpr std::string_view ClassName = "Thief";
    Thief() : RTTIClass(0.3f) {}
};

class Merger : public Qel::RTTIClass<Merger, Creature> {
public:
    static constexpr std::string_view ClassName = "Merger";
    Merger() : RTTIClass(0.3f) {}
};

class MrGeneric : public Qel::RTTIClass<MrGeneric, Creature> {
public:
    static constexpr std::string_view ClassName = "MrGeneric";
    MrGeneric() : RTTIClass(0.37f) {}
};

class CrystalShark : public Qel::RTTIClass<CrystalShark, Creature> {
public:
    static constexpr std::string_view ClassName = "CrystalShark";
    CrystalShark() : RTTIClass(0.5f) {}
};

class CrystalShark2 : public Qel::RTTIClass<CrystalShark2, Creature> {
public:
    static constexpr std::string_view ClassName = "CrystalShark2";
    CrystalShark2() : RTTIClass(0.5f) {}
};

class CrystalShark3 : public Qel::RTTIClass<CrystalShark3, Creature> {
public:
    static constexpr std::string_view ClassName = "CrystalShark3";
    CrystalShark3() : RTTIClass(0.5f) {}
};

class BubbleMaker : public Qel::RTTIClass<BubbleMaker, Creature> {
public:
    static constexpr std::string_view ClassName = "BubbleMaker";
    BubbleMaker() : RTTIClass(0.37f) {}
};

class Crab : public Qel::RTTIClass<Crab, Creature> {
public:
    static constexpr std::string_view ClassName = "Crab";
    Crab() : RTTIClass(0.36f) {}
};

class TankFish : public Qel::RTTIClass<TankFish, Creature> {
public:
    static constexpr std::string_view ClassName = "TankFish";
    TankFish() : RTTIClass(0.5f) {}
};

class Squid : public Qel::RTTIClass<Squid, Creature> {
public:
    static constexpr std::string_view ClassName = "Squid";
    Squid() : RTTIClass(0.4f) {}
};

class Beholder : public Qel::RTTIClass<Beholder, Creature> {
public:
    static constexpr std::string_view ClassName = "Beholder";
    Beholder() : RTTIClass(0.35f) {}
};
