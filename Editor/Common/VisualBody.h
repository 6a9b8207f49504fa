#pragma once
// Which part of a look is the thing itself, and which is light drawn round it. The looks copied
// from the game's scenes carry glows, halos and a lamp's reach far beyond the creature or prop they
// belong to: the level window draws them, but a click means what the designer sees as the thing.
//
// A part is light when the look draws it added onto what lies below (the additive blend) or laid
// faintly over it (a colour less than half opaque, of which no pixel is solid), by its own setting
// or handed down from the parts that hold it within the look; the look's own colour and blend,
// which a class or a layer may set, are not the parts'. Every other part is the body. A look that
// shows nothing but light (a swarm of glowing dots) is all body.

namespace Qel {
class Graphic;
struct Vector2;
} // namespace Qel

// True when the look, visible in its hierarchy, shows its body at the point, given in the
// coordinates of the look's parent. Plain graphics and scenes, which hold a look's parts, answer
// through their visible parts that are no light; any other part answers as the tools' hit test
// does.
bool HitTestBody(const Qel::Graphic& look, const Qel::Vector2& point);
