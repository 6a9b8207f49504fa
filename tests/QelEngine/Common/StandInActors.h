#pragma once
// Actor classes that stand in for the engine's graphic classes and for game classes in tests.

#include "QelEngine/Common/Actor.h"
#include "QelEngine/Common/Graphic.h"

#include <string>
#include <vector>

namespace StandIn {

// A container with animatable properties of several value types, a key callback that logs, a
// resource path resolved against the base path, and two legacy properties.
class Sprite : public Qel::AnimableClass<Sprite, Qel::Actor> {
public:
    static constexpr std::string_view ClassName = "StandIn::Sprite";
    static void Register();

    Sprite() { SetContainer(true); }

    void UpdatePaths() override
    {
        resolvedTexture = ResolvePath(texture);
        Actor::UpdatePaths();
    }

    // Every "Cue" key callback: the actor's name, the key index and the value the key applied.
    struct Cue {
        std::string actor;
        int keyIndex;
        int value;
        bool operator==(const Cue&) const = default;
    };
    static std::vector<Cue>& CueLog();

    float alpha = 1.0f;
    Qel::Vector2 position{0.0f, 0.0f};
    Qel::Vector2 scale{1.0f, 1.0f};
    Qel::Color tint{0xFFFFFFFFu};
    Qel::RandomPair spread{0.0f, 0.0f};
    int cue = 0;
    unsigned int volume = 0;
    bool shown = true;
    std::string caption;
    Qel::BlendMode blend = Qel::BlendMode::Default;
    std::string texture;
    std::string resolvedTexture;
};

// A graphic that holds children without being a control, as a plain frame in a scene would.
class Frame : public Qel::RTTIClass<Frame, Qel::Graphic> {
public:
    static constexpr std::string_view ClassName = "StandIn::Frame";
    Frame() { SetContainer(true); }
};

// A leaf actor that records the walks of the tree in one shared log.
class Probe : public Qel::RTTIClass<Probe, Qel::Actor> {
public:
    static constexpr std::string_view ClassName = "StandIn::Probe";

    static std::vector<std::string>& Log();

    void Update(int32_t timeMs) override;
    void Render(const Qel::RenderState& state) override;
    int GetCursorAt(const Qel::RenderState& state, int pointer, const Qel::Vector2& point) override;

    int cursor = 0;
    bool deleteSelfOnUpdate = false;
};

} // namespace StandIn
