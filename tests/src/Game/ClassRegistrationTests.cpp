// Every class that data files name is registered by name and made by its factory. The game's and
// the engine's classes keep themselves in every program, which links their libraries whole; the
// registry is checked against the classes the sources declare, so a class that exists but never
// registers is caught, and each new class is checked here as soon as it exists.

#include "Support/FatalMessage.h"
#include "Support/SceneLibraries.h"

#include "src/Common/PlaceableClasses.h"
#include "src/Game/GameObject.h"

#include "QelEngine/Common/ClassRegistry.h"
#include "QelEngine/Common/ITextArchive.h"
#include "QelEngine/Common/MemoryHeap.h"
#include "QelEngine/Common/MemoryManager.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/Object.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>

namespace {

struct DesignedClass {
    const char* name;
    const char* base; // null for the engine's classes, whose bases are the engine's business
    bool isAbstract;
};

// The classes data files may name: the game's with their bases, and the engine's. A placeable class
// that is not listed declares itself (PELAMIRA_PLACEABLE_CLASS) and is checked by its declaration.
const DesignedClass kDesignedClasses[] = {
    {"GameObject", "Qel::Object", false},
    {"Blocker", "GameObject", false},
    {"DefaultBoxBlocker", "Blocker", false},
    {"RoamAttractor", "GameObject", false},
    {"TailAttackedObject", "GameObject", false},
    {"Creature", "TailAttackedObject", false},
    {"Bullet", "GameObject", false},
    {"Layer", "Qel::Actor", false},
    {"OcclusionCircle", "Qel::Image", false},
    {"Clipper", "Qel::Scene", false},
    {"Debris", "Qel::Actor", false},
    {"GradientCircle", "Qel::Graphic", false},
    {"DraggableScene", "Qel::Scene", false},
    {"SceneIgnoresParentColor", "Qel::Scene", false},
    {"PositionalAudio", "Qel::Audio", false},
    {"Avatar", "GameObject", false},
    {"Helper", "GameObject", false},
    {"Seahorse", "Helper", false},
    {"Swimmer", "Helper", false},
    {"Sonar", "Helper", false},
    {"Scout", "Helper", false},
    {"Stealth", "Helper", false},
    {"Freezer", "Helper", false},
    {"Fighter", "Helper", false},
    {"PowerUpIconObject", "GameObject", true},
    {"Plant", "PowerUpIconObject", true},
    {"Fruit", "PowerUpIconObject", true},
    {"PlantSpeedBurst", "Plant", false},
    {"PlantSuperGlow", "Plant", false},
    {"PlantPyraBlast", "Plant", false},
    {"PlantFortune", "Plant", false},
    {"PlantSticky", "Plant", false},
    {"FruitSpeedBurst", "Fruit", false},
    {"FruitSuperGlow", "Fruit", false},
    {"FruitPyraBlast", "Fruit", false},
    {"FruitFortune", "Fruit", false},
    {"FruitSticky", "Fruit", false},
    {"PyraBlastWave", "GameObject", false},
    {"StickyArea", "GameObject", false},
    {"Coin", "GameObject", false},
    {"ProgressChainElement", "GameObject", false},
    {"FriendsHouse", "ProgressChainElement", false},
    {"Exit", "ProgressChainElement", false},
    {"BubbleWall", "DefaultBoxBlocker", false},
    {"Landmark", "GameObject", false},
    {"AreaTrigger", "GameObject", false},
    {"Geyser", "GameObject", false},
    {"Jellyfish", "Blocker", false},
    {"Tentacle", "GameObject", false},
    {"ToxicJunk", "GameObject", false},
    {"Light", "GameObject", false},
    {"LostLure", "GameObject", false},
    {"FishSchool", "GameObject", false},
    {"AnglerFish", "GameObject", false},
    {"Shell", "RoamAttractor", false},
    {"Crusher", "DefaultBoxBlocker", false},
    {"GenericCreature", "Creature", false},
    {"MrGeneric", "GenericCreature", false},
    {"BasicSwarm", "GameObject", true},
    {"BeholderSwarm", "BasicSwarm", false},
    {"Beholder", "GenericCreature", false},
    {"ElectricEel", "BasicSwarm", false},
    {"Merger", "GenericCreature", false},
    {"Squid", "GenericCreature", false},
    {"ActorTimer", "Qel::Actor", false},
    {"Bubble", "GenericCreature", false},
    {"BubbleMaker", "GenericCreature", false},
    {"BubbleProjectile", "GameObject", false},
    {"CrystalSharkBase", "GenericCreature", false},
    {"CrystalShark", "CrystalSharkBase", false},
    {"CrystalShark2", "CrystalSharkBase", false},
    {"CrystalShark3", "CrystalSharkBase", false},
    {"Hive", "Creature", false},
    {"Chomper", "Creature", false},
    {"Chaser", "Creature", false},
    {"Catcher", "Creature", false},
    {"Thief", "Creature", false},
    {"Defender", "Creature", false},
    {"Defender1", "Defender", false},
    {"Defender2", "Defender", false},
    {"Defender3", "Defender", false},
    {"Defender4", "Defender", false},
    {"Defender5", "Defender", false},
    {"Crab", "Creature", false},
    {"DragonFish", "Creature", false},
    {"Puffer", "Creature", false},
    {"SeaHog", "Creature", false},
    {"SeaHogCannon", "GameObject", false},
    {"SeaSerpent", "Creature", false},
    {"Stem", "Creature", false},
    {"TankFish", "Creature", false},
    {"BossDrUrchin", "TailAttackedObject", false},
    {"BossDefenders", "TailAttackedObject", false},
    {"BossSwimmer", "GameObject", false},
    {"PathVertex", "GameObject", false},
    {"BossFighter", "GameObject", false},
    {"BossFreezer", "Creature", false},
    {"BossSonar", "Creature", false},
    {"BossStealth", "Creature", false},
    {"BossScout", "GameObject", false},
    {"BossSeahorse", "Creature", false},
    {"Window", "Qel::Scene", false},
    {"SplashScreen", "Window", false},
    {"ChoosePlayerDialog", "Window", false},
    {"NewPlayerDialog", "Window", false},
    {"OptionsDialog", "Window", false},
    {"HelpDialog", "Window", false},
    {"NoticeDialog", "Window", false},
    {"FinalCreditsScreen", "Window", false},
    {"ParallaxScreen", "Qel::Scene", false},
    {"DebugWindow", "Qel::Graphic", false},
    {"HelperSlot", "Qel::SkinnedControl", false},
    {"Qel::Object", nullptr, false},
    {"Qel::AnimableObject", nullptr, false},
    {"Qel::Actor", nullptr, false},
    {"Qel::Graphic", nullptr, false},
    {"Qel::Control", nullptr, false},
    {"Qel::Scene", nullptr, false},
    {"Qel::RootScene", nullptr, false},
    {"Qel::Image", nullptr, false},
    {"Qel::Text", nullptr, false},
    {"Qel::Movie", nullptr, false},
    {"Qel::NineGrid", nullptr, false},
    {"Qel::DistortionMesh", nullptr, false},
    {"Qel::PointObject", nullptr, false},
    {"Qel::Audio", nullptr, false},
    {"Qel::ParticleEmitter", nullptr, false},
    {"Qel::ParticleEmitter2", nullptr, false},
    {"Qel::ParticlesMagnet", nullptr, false},
    {"Qel::Bone", nullptr, false},
    {"Qel::SkinnedControl", nullptr, false},
    {"Qel::Button", nullptr, false},
    {"Qel::Slider", nullptr, false},
    {"Qel::Spline", nullptr, false},
    {"Qel::SplinePoint", nullptr, false},
};

const DesignedClass* FindDesigned(const std::string& name)
{
    for (const DesignedClass& d : kDesignedClasses) {
        if (name == d.name)
            return &d;
    }
    return nullptr;
}

// The registered names that the sources under a folder declare ("static constexpr
// std::string_view ClassName = ..." and the animators' "QEL_ANIMATOR_TYPE_NAME(Type, ...)"),
// comments left out.
std::set<std::string> ClassNamesInSources(const char* folder)
{
    const std::regex declaration(R"re(ClassName\s*=\s*"([^"]+)")re");
    const std::regex animator(R"re(QEL_ANIMATOR_TYPE_NAME\([^,]+,\s*"([^"]+)"\))re");
    std::set<std::string> names;
    const std::filesystem::path root = std::filesystem::path(PELAMIRA_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::filesystem::path extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            std::smatch match;
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line.compare(start, 2, "//") == 0)
                continue;
            // Only a line naming either can match (a regex over every line of the sources is slow).
            if (line.find("ClassName") == std::string::npos && line.find("QEL_ANIMATOR_TYPE_NAME") == std::string::npos)
                continue;
            if (std::regex_search(line, match, declaration))
                names.insert(match[1].str());
            else if (std::regex_search(line, match, animator))
                names.insert("Qel::TypedAnimator<" + match[1].str() + ">");
        }
    }
    return names;
}

// The registered classes that the sources under a folder declare (the test program's own
// stand-ins are left out).
std::vector<const Qel::ClassInfo*> RegisteredClassesOf(const char* folder)
{
    std::vector<const Qel::ClassInfo*> classes;
    const std::set<std::string> declared = ClassNamesInSources(folder);
    for (const auto& [name, info] : Qel::ClassRegistry::Instance().GetClasses()) {
        if (declared.count(name))
            classes.push_back(info);
    }
    return classes;
}

std::vector<const Qel::ClassInfo*> GameClasses()
{
    return RegisteredClassesOf("src");
}

// Every class the engine and the game register.
std::vector<const Qel::ClassInfo*> AllClasses()
{
    std::vector<const Qel::ClassInfo*> all = RegisteredClassesOf("QelEngine");
    const std::vector<const Qel::ClassInfo*> game = GameClasses();
    all.insert(all.end(), game.begin(), game.end());
    return all;
}

// The engine's classes that data files name, and every class the game registers.
std::vector<const Qel::ClassInfo*> RegisteredClasses()
{
    std::vector<const Qel::ClassInfo*> all;
    for (const DesignedClass& d : kDesignedClasses) {
        if (std::string_view(d.name).starts_with("Qel::")) {
            if (const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().FindClass(d.name))
                all.push_back(info);
        }
    }
    const std::vector<const Qel::ClassInfo*> game = GameClasses();
    all.insert(all.end(), game.begin(), game.end());
    return all;
}

} // namespace

TEST(ClassRegistrationTest, EveryClassIsRegisteredAsDesigned)
{
    std::set<std::string> seen;
    for (const Qel::ClassInfo* info : RegisteredClasses()) {
        ASSERT_NE(info, nullptr);
        const std::string& name = info->GetName();
        SCOPED_TRACE(name);
        EXPECT_TRUE(seen.insert(name).second) << "listed twice";
        EXPECT_EQ(Qel::ClassRegistry::Instance().FindClass(name), info);
        const DesignedClass* designed = FindDesigned(name);
        if (!designed && IsPlaceableClass(name)) {
            // A level places it: a concrete game object on a base that is designed or placeable.
            EXPECT_FALSE(info->IsAbstract());
            EXPECT_TRUE(info->IsKindOf(&GameObject::StaticClassInfo()));
            ASSERT_NE(info->GetBase(), nullptr);
            const std::string& base = info->GetBase()->GetName();
            EXPECT_TRUE(FindDesigned(base) || IsPlaceableClass(base)) << "its base " << base << " is neither";
            continue;
        }
        ASSERT_NE(designed, nullptr) << "no data file names this class";
        EXPECT_EQ(info->IsAbstract(), designed->isAbstract);
        if (designed->base) {
            ASSERT_NE(info->GetBase(), nullptr);
            EXPECT_EQ(info->GetBase()->GetName(), designed->base);
        }
    }
}

TEST(ClassRegistrationTest, EveryClassInTheSourcesIsRegistered)
{
    const std::set<std::string> game = ClassNamesInSources("src");
    ASSERT_TRUE(game.count("GameObject")) << "the sources were not found";
    for (const std::string& name : game) {
        EXPECT_NE(Qel::ClassRegistry::Instance().FindClass(name), nullptr)
            << name << " exists but never registers: its .cpp file needs QEL_REGISTER_CLASS(" << name << ")";
    }

    // The engine's classes are in the program whether or not the game's code names them.
    const std::set<std::string> engine = ClassNamesInSources("QelEngine");
    ASSERT_TRUE(engine.count("Qel::Scene")) << "the sources were not found";
    ASSERT_TRUE(engine.count("Qel::TypedAnimator<Qel::Color>"));
    for (const std::string& name : engine)
        EXPECT_NE(Qel::ClassRegistry::Instance().FindClass(name), nullptr) << name << " is not in the program";
    for (const DesignedClass& d : kDesignedClasses) {
        if (std::string_view(d.name).starts_with("Qel::")) {
            EXPECT_TRUE(engine.count(d.name)) << d.name << " is not declared by the engine";
        }
    }
}

// Scene files carry folder markers and stickers, and screens edits, rich texts and their styles:
// classes of the engine that the game's code never names.
TEST(ClassRegistrationTest, ASceneHoldingEngineClassesTheGameNeverNamesLoads)
{
    const char* const names[] = {"Qel::Edit",         "Qel::FolderBegin", "Qel::FolderEnd", "Qel::Gear",
                                 "Qel::MaskedEffect", "Qel::RichText",    "Qel::Sticker",   "Qel::TextStyle"};
    // An unknown class would end the program while reading.
    for (const char* name : names)
        ASSERT_NE(Qel::ClassRegistry::Instance().FindClass(name), nullptr) << name;
    std::string text = "\"Qel::Scene\" {\n\tName \"Everything\"\n\tActors [\n";
    for (const char* name : names)
        text += std::string("\t\t\"") + name + "\" {\n\t\t\tName \"" + name + "\"\n\t\t}\n";
    text += "\t]\n}\n";

    Qel::MemoryStream stream(text.data(), static_cast<int32_t>(text.size()), 0);
    Qel::ITextArchive archive(stream, "Everything.scene");
    const std::unique_ptr<Qel::Object> object(Qel::ReadObject(archive));
    auto* scene = dynamic_cast<Qel::Scene*>(object.get());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetChildren().GetCount(), std::size(names));
    size_t i = 0;
    for (const auto& child : scene->GetChildren()) {
        EXPECT_EQ(child.item->GetClassInfo()->GetName(), names[i]);
        EXPECT_EQ(child.item->GetName(), names[i]);
        ++i;
    }
}

// The game's classes register during static initialisation, in whatever order the linker gives
// their files; the test program's heap is made before any of them (as the engine's entry point
// makes it before the game starts), so what they keep is the program's own.
TEST(ClassRegistrationTest, RegistrationsAreServedByTheTestProgramsHeap)
{
#if QEL_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "operator new is the C library's in this build";
#endif
    int properties = 0;
    for (const Qel::ClassInfo* info : GameClasses()) {
        std::vector<Qel::PropertyInfo*> own;
        info->GetProperties(own, false);
        for (const Qel::PropertyInfo* property : own) {
            ++properties;
            const Qel::MemoryHeap* heap = Qel::MemoryManager::FindHeapOfBlock(property);
            ASSERT_NE(heap, nullptr) << info->GetName();
            EXPECT_STREQ(heap->Name(), "Common") << info->GetName() << "::" << property->GetName();
        }
    }
    EXPECT_GT(properties, 0);
}

TEST(ClassRegistrationTest, ClassesAreCreatedByName)
{
    // Game objects make their scenes from the libraries as they are made.
    GameTest::SceneLibraryScope libraries;
    for (const Qel::ClassInfo* registered : AllClasses()) {
        if (registered->IsAbstract())
            continue;
        const Qel::ClassInfo* info = Qel::ClassRegistry::Instance().GetClass(registered->GetName());
        std::unique_ptr<Qel::Object> object(info->CreateInstance());
        ASSERT_NE(object, nullptr) << info->GetName();
        EXPECT_EQ(object->GetClassInfo(), info) << info->GetName();
    }
}

TEST(ClassRegistrationDeathTest, ClassesFindTheirScenesInTheDemoDataAlone)
{
    // The tests' libraries lay their fixture over the demo data's; a class whose scene only the
    // fixture had would pass the tests and stop the game. A missing scene is fatal, so the classes
    // are made in a child process, which names the scene it did not find.
    const std::vector<const Qel::ClassInfo*> classes = RegisteredClasses();
    ASSERT_FALSE(classes.empty());
    EXPECT_EXIT(
        {
            GameTest::SceneLibraryScope libraries(GameTest::SceneLibraryScope::DemoDataAlone);
            for (const Qel::ClassInfo* info : classes)
                if (!info->IsAbstract())
                    std::unique_ptr<Qel::Object>(info->CreateInstance());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ClassRegistrationTest, AbstractClassesCannotBeCreated)
{
    int abstract = 0;
    for (const Qel::ClassInfo* info : AllClasses()) {
        if (!info->IsAbstract())
            continue;
        ++abstract;
        const std::optional<std::string> fatal = QelTest::FatalMessageOf([&] { info->CreateInstance(); });
        ASSERT_TRUE(fatal.has_value()) << info->GetName() << " was created";
        EXPECT_THAT(*fatal, testing::HasSubstr("Attempt to instantiate abstract class")) << info->GetName();
    }
    if (abstract == 0)
        GTEST_SKIP() << "no abstract class is built yet";
}

TEST(ClassRegistrationTest, ClassesThatAreNeverNamedAreUnknown)
{
    for (const char* name : {"SpawnEffect", "Level", "Train", "GameScreen"}) {
        EXPECT_EQ(Qel::ClassRegistry::Instance().FindClass(name), nullptr) << name;
        const std::optional<std::string> fatal =
            QelTest::FatalMessageOf([&] { Qel::ClassRegistry::Instance().GetClass(name); });
        ASSERT_TRUE(fatal.has_value()) << name << " was found";
        EXPECT_THAT(*fatal, testing::HasSubstr(std::string("Unknown class: ") + name));
    }
}
