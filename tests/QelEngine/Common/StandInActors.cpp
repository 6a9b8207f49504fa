/*
 * Actors for tests that leave a trace of what the engine does to them. Sprite exposes plain fields
 * as properties of many value types, so that keys and loaders can drive them, and logs each call
 * of its cue key callback. Probe logs its updates, renders and cursor queries as text, in call
 * order. Both logs are shared by all instances and grow until a caller empties them, so a test
 * that compares a whole log has to start from a cleared one.
 */
#include "StandInActors.h"

namespace StandIn {

std::vector<Sprite::Cue>& Sprite::CueLog()
{
    static std::vector<Cue> log;
    return log;
}

namespace {
// The cue is read from the sprite when the callback runs, so the entry shows the value the field
// holds at that moment, not one taken from the key.
void OnCueKey(Qel::Object* object, Qel::Animator*, int keyIndex)
{
    // The cast is unchecked: pass this callback only with properties of Sprite.
    const Sprite* sprite = static_cast<Sprite*>(object);
    Sprite::CueLog().push_back({sprite->GetName(), keyIndex, sprite->cue});
}
} // namespace

void Sprite::Register()
{
    using Qel::AddAnimatableProperty;
    using Qel::AddProperty;
    AddAnimatableProperty<Sprite, float>("Alpha", [](const Sprite& s) { return s.alpha; },
                                         [](Sprite& s, float v) { s.alpha = v; });
    AddAnimatableProperty<Sprite, Qel::Vector2>("Position", [](const Sprite& s) { return s.position; },
                                                [](Sprite& s, const Qel::Vector2& v) { s.position = v; });
    AddAnimatableProperty<Sprite, Qel::Vector2>("Scale", [](const Sprite& s) { return s.scale; },
                                                [](Sprite& s, const Qel::Vector2& v) { s.scale = v; });
    AddAnimatableProperty<Sprite, Qel::Color>("Tint", [](const Sprite& s) { return s.tint; },
                                              [](Sprite& s, Qel::Color v) { s.tint = v; });
    AddAnimatableProperty<Sprite, Qel::RandomPair>("Spread", [](const Sprite& s) { return s.spread; },
                                                   [](Sprite& s, const Qel::RandomPair& v) { s.spread = v; });
    AddAnimatableProperty<Sprite, int>("Cue", [](const Sprite& s) { return s.cue; }, [](Sprite& s, int v) { s.cue = v; },
                                       &OnCueKey);
    AddAnimatableProperty<Sprite, unsigned int>("Volume", [](const Sprite& s) { return s.volume; },
                                                [](Sprite& s, unsigned int v) { s.volume = v; });
    AddAnimatableProperty<Sprite, bool>("Shown", [](const Sprite& s) { return s.shown; },
                                        [](Sprite& s, bool v) { s.shown = v; });
    AddAnimatableProperty<Sprite, std::string>("Caption", [](const Sprite& s) { return s.caption; },
                                               [](Sprite& s, const std::string& v) { s.caption = v; });
    AddAnimatableProperty<Sprite, Qel::BlendMode>("Blend", [](const Sprite& s) { return s.blend; },
                                                  [](Sprite& s, Qel::BlendMode v) { s.blend = v; });
    AddProperty<Sprite, std::string>("Texture", [](const Sprite& s) { return s.texture; },
                                     [](Sprite& s, const std::string& v) {
                                         // The name is stored first so that UpdatePaths runs with
                                         // the new one. Writing the field directly skips that
                                         // step.
                                         s.texture = v;
                                         s.UpdatePaths();
                                     });
    // Legacy properties accept a value and drop it: setting OldAlpha to 0.5 leaves alpha as it
    // was, and reading it back gives 0.
    Qel::AddLegacyAnimatableProperty<Sprite, float>("OldAlpha", [](const Sprite&) { return 0.0f; },
                                                    [](Sprite&, float) {});
    Sprite::StaticClassInfo().AddProperty(new Qel::ClassPropertyInfo<Sprite, std::string>(
        "OldCaption", [](const Sprite&) { return std::string(); }, [](Sprite&, const std::string&) {},
        Qel::PropertyInfo::Legacy));
}

std::vector<std::string>& Probe::Log()
{
    static std::vector<std::string> log;
    return log;
}

void Probe::Update(int32_t timeMs)
{
    // Logged ahead of the base update, so whatever that logs comes later. A probe "a" updated by
    // 20 adds "a:20".
    Log().push_back(GetName() + ":" + std::to_string(timeMs));
    // The base update still runs on this object after the request, so deletion must not happen
    // inside the call.
    if (deleteSelfOnUpdate)
        QueueForDeletion();
    Actor::Update(timeMs);
}

void Probe::Render(const Qel::RenderState& state)
{
    Log().push_back("render " + GetName());
    Actor::Render(state);
}

// The point is ignored and the base class is not asked: the answer is the cursor field wherever
// the query falls.
int Probe::GetCursorAt(const Qel::RenderState&, int, const Qel::Vector2&)
{
    Log().push_back("cursor " + GetName());
    return cursor;
}

} // namespace StandIn

QEL_REGISTER_CLASS(StandIn::Sprite);
QEL_REGISTER_CLASS(StandIn::Probe);
QEL_REGISTER_CLASS(StandIn::Frame);
