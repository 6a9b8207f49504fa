#pragma once
// How things that swim collide with the level: the solid corners of the main layer's tile grid,
// the level's blockers and its closed friends' houses. Point tests look at the tile pieces' own
// shapes; moving circles are pushed out of the corners' boxes; steering gets smooth wall normals
// and a repulsion field; line-of-sight tests walk the cells of a segment.
//
// A solid corner is a corner entry whose tileset index is not 0. Its box is the square of side
// 1.02 cells centred on the corner point, rounded by the tileset's collision margin; a side of
// the box is open when the neighbouring corner on that side is empty (and inside the corner
// range), and only open sides push.
//
// Everything works on the level's main layer. Without a tile grid there, nothing is blocked by
// tiles: the point tests answer false, the normals and the repulsion are zero, and the circle
// and line tests see only blockers and houses. World units, y pointing down.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <string>

class Blocker;
class GameObject;
class Level;
class TileGrid;
class TileRenderer;

// Point tests --------------------------------------------------------------------------------------

// Whether one of the pieces drawn in the cell under the point covers it (the piece's own hit
// test); the normal, when asked for, comes from the cell's shapes. False outside the grid.
bool IsPointBlockedInGrid(float x, float y, const TileGrid& grid, TileRenderer& renderer,
                          Qel::Vector2* normal = nullptr);
// The same on the level's main layer.
bool IsPointBlocked(float x, float y, const Level& level, Qel::Vector2* normal = nullptr);
// The surface normal of a cell's combined shapes (the layers that name a tileset) at a point
// 0..1 from the cell's left-top corner; zero for an empty or a full cell.
Qel::Vector2 GetTileShapeNormal(const uint16_t* cellCodes, float localX, float localY);
// GetTileShapeNormal of the main grid's cell under the point; zero outside the grid.
Qel::Vector2 GetGridNormal(float x, float y, const Level& level);

// Circle pushing -----------------------------------------------------------------------------------

// Pushes a circle (the radius includes the box's rounding) out of a box through its open sides:
// radially off a corner whose two sides are open, else straight out through the nearest open
// face. True on contact, with the normal.
bool PushCircleOutOfCornerBox(const Qel::Aabb2& box, Qel::Vector2& position, float radius, Qel::Vector2& normal,
                              bool topOpen, bool bottomOpen, bool leftOpen, bool rightOpen);
// Pushes a point out of a circle of the combined radius.
bool PushCircleOutOfCircle(float centerX, float centerY, Qel::Vector2& position, float combinedRadius,
                           Qel::Vector2& normal);
// Pushes a circle out of a blocker's box (all sides open) or circle.
bool CollideCircleWithBlocker(const Blocker& blocker, Qel::Vector2& position, float radius, Qel::Vector2& normal);
// Pushes a circle out of the solid corners around it and out of the static blockers; with a
// crusher asked for, also out of the moving blockers, reporting the one that squeezes the circle
// against something else. True on contact; the normal is the last contact's.
bool CollideCircleWithTiles(Qel::Vector2& position, float radius, Qel::Vector2& normal, const Level& level,
                            Blocker** crusher = nullptr);
// Samples 16 points on the circle against the tile pieces; the normal points away from the
// blocked ones.
bool ProbeCircleAgainstTiles(float x, float y, float radius, Qel::Vector2& normal, const Level& level);
// The avatar's way of moving from the old position to the new one: slides along the tile pieces
// (back to the old position when no way out is found), then is pushed out of the static blockers
// and the closed friends' houses and, with a crusher asked for, the moving blockers. True on
// contact; the normal is the last contact's; touchedWall tells whether the tiles or a moving
// blocker were met.
bool ResolveCircleCollision(GameObject* mover, float oldX, float oldY, Qel::Vector2& position, float radius,
                            Qel::Vector2& normal, const Level& level, Blocker** crusher = nullptr,
                            bool* touchedWall = nullptr);

// Steering fields ----------------------------------------------------------------------------------

// Points towards open water, blended over the corners around the point's cell; not normalised:
// its length grows with how one-sided the walls are.
Qel::Vector2 GetSmoothWallNormal(float x, float y, const Level& level);
// Pushes away from the solid corners within two entries, falling off with the cube of the
// distance.
Qel::Vector2 GetWallRepulsion(float x, float y, const Level& level);

// Velocity helpers ---------------------------------------------------------------------------------

// s = (v . n) x factor; when s < 0 the velocity loses n x s (factor 1 slides along the surface,
// 2 bounces off it). Returns s.
float RemoveNormalComponent(Qel::Vector2& velocity, const Qel::Vector2& normal, float factor);
// The same for a point against the plane through planePoint.
float PushOutOfPlane(Qel::Vector2& point, const Qel::Vector2& normal, const Qel::Vector2& planePoint, float factor);

// Line test ----------------------------------------------------------------------------------------

// Whether a straight move is blocked: by a static blocker's box (grown by 0.15 sideways and 1.5
// up and down), by the diagonal wall of a cell it crosses, or by an edge between two solid
// corners.
bool MovementBlockedByGrid(float fromX, float fromY, float toX, float toY, const Level& level);
// Whether the segment crosses the box: no when both ends lie beyond one side, else yes unless
// the line leaves all four corners on one side.
bool SegmentIntersectsBox(const Qel::Aabb2& box, const Qel::Vector2& a, const Qel::Vector2& b);

// Debug drawing --------------------------------------------------------------------------------------

// The collision view of a box of cells (grid coordinates): the edges between solid corners, the
// diagonal walls, the blockers and the closed houses.
void DrawCollisionDebug(const Qel::IntAabb2& cells, const Level& level);
// The open faces of a corner box moved out by the radius.
void DrawDebugCornerBox(const Qel::Aabb2& box, float radius, bool topOpen, bool bottomOpen, bool leftOpen,
                        bool rightOpen);
void DrawDebugCircle(const Qel::Vector2& center, float radius, uint32_t colour);
void DrawDebugLine(const Qel::Vector2& a, const Qel::Vector2& b, uint32_t colour);
// White text in the default font at the size, centred in the box; nothing without the font
// system.
void DrawDebugText(const Qel::Aabb2& box, const std::string& text, float size);
