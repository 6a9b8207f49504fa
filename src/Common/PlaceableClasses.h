#pragma once
// The classes a level places, by name, in the order the editor offers them.

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 59> kPlaceableClasses = {
    "Avatar",          "Stem",           "Puffer",         "Chaser",         "Chomper",        "AnglerFish",
    "DragonFish",      "Shell",          "FishSchool",     "Catcher",        "Thief",          "Merger",
    "MrGeneric",       "CrystalShark",   "CrystalShark2",  "CrystalShark3",  "Bubble",         "BubbleMaker",
    "Crab",            "TankFish",       "BossFighter",    "BossSwimmer",    "BossSeahorse",   "BossScout",
    "BossStealth",     "BossFreezer",    "BossDefenders",  "BossSonar",      "BossDrUrchin",   "ElectricEel",
    "SeaSerpent",      "Jellyfish",      "SeaHog",         "Squid",          "Beholder",       "Coin",
    "FriendsHouse",    "BubbleWall",     "Crusher",        "Geyser",         "Tentacle",       "LostLure",
    "ToxicJunk",       "Hive",           "Light",          "Exit",           "AreaTrigger",    "Landmark",
    "PathVertex",      "PlantSpeedBurst", "PlantSuperGlow", "PlantPyraBlast", "PlantFortune",   "PlantSticky",
    "FruitSpeedBurst", "FruitSuperGlow", "FruitPyraBlast", "FruitFortune",   "FruitSticky",
};
