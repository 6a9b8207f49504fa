#pragma once
// Helpers shared by the game's code and the editor's: angle and approach rules that do not depend
// on the frame rate, random ranges, geometry of graphics in world space, colours, walks over scene
// trees, the character, item and effect libraries, tokens and numbers, and the sound and cursor
// shortcuts.
//
// Angles are in degrees unless a name says radians; rates are applied over dt seconds. The
// libraries' scenes are authored in pixels, 256 to a world unit. Numbers are read with the "C"
// conventions whatever the process locale is.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/Range.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Vector2.h"

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {
class Actor;
class Bone;
class Graphic;
class Stream;
class Text;
} // namespace Qel

// Angles, approach and random values -----------------------------------------------------------

// Radians to degrees and back, as float factors.
inline constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;
inline constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// -1 for negative, +1 for positive, 0 for both zeros (and for NaN).
float Sign(float x);
// The angle moved by whole turns into 0..360; 720 gives 360 and -360 gives 0. NaN and the
// infinities give 0.
float NormalizeAngle(float degrees);
// b - a after moving b by whole turns to within a - 180 .. a + 180; 0 when either is not finite.
float AngleDifference(float a, float b);
// The unit vector at the angle; the angle turns into radians in double.
Qel::Vector2 VectorFromAngle(float degrees);
// The same with the angle turned into radians in float, degrees / kRadiansToDegrees: the last bit
// can differ from VectorFromAngle's.
Qel::Vector2 VectorFromAngleInFloat(float degrees);
Qel::Vector2 VectorFromAngleRadians(float radians);
// The direction of v in degrees, -180..180 (0 for a zero vector): atan2 times kRadiansToDegrees.
float AngleFromVector(const Qel::Vector2& v);
// The same rounded another way, which can differ in the last bit: atan2 times 180, then divided by
// pi (the helpers face by it); or computed in double and rounded once (the avatar, its train and
// the steering input).
float AngleFromVectorStepwise(const Qel::Vector2& v);
float AngleFromVectorInDouble(const Qel::Vector2& v);
// v divided by its exact length; zero when the length is 0 or NaN. (Vector2::GetNormalized is the
// fast one.)
Qel::Vector2 UnitOrZero(const Qel::Vector2& v);
// The same, zero also when the length is infinite.
Qel::Vector2 FiniteUnitOrZero(const Qel::Vector2& v);
// v scaled down to the length when it is longer.
Qel::Vector2 ClampLength(const Qel::Vector2& v, float maxLength);
// a + r (b - a), r the next value of random stream 0 (0..1, both ends included).
float RandomRange(float a, float b);
float RandomRange(const Range& range);
// A point of the square from -reach to reach on both axes, from two draws of RandomRange, y's
// first. Two draws written as one call's arguments would come in whatever order the compiler
// evaluates them, and builds by different compilers would then play differently.
Qel::Vector2 RandomInSquare(float reach);

// The approach rule: the step is (|target - value| x rate + minimum) x dt, taken towards the
// target without passing it. True when the value ends on the target, also when it started there.
// A target that is not finite changes nothing; a NaN value (or point, or angle) lands on the
// target.
bool MoveTowards(float& value, float target, float minimum, float rate, float dt);
float ApproachValue(float value, float target, float minimum, float rate, float dt);
// The same along the straight line; lands on the target (true) when the step reaches it.
bool MovePointTowards(Qel::Vector2& point, const Qel::Vector2& target, float minimum, float rate, float dt);
// Turns the short way at minimum + rate x |difference| degrees a second, held to maximum when
// maximum is 0 or more. Lands on the target as given (not moved by turns) and answers true when
// this step reaches it.
bool RotateTowardsAngle(float& angle, float target, float minimum, float rate, float dt, float maximum = -1.0f);

// Geometry -----------------------------------------------------------------------------------

enum RectSide : int { RectLeft = 0, RectTop = 1, RectRight = 2, RectBottom = 3, RectNoSide = 4 };

// Where a ray from a point inside the box leaves it; the left and right edges are tried before
// the top and bottom ones. No exit (a zero direction): RectNoSide and (0, 0).
Qel::Vector2 IntersectRayWithRect(const Qel::Vector2& point, const Qel::Vector2& direction, const Qel::Aabb2& box,
                                  int* side = nullptr);
// False for nearly parallel lines (|d1 x d2| < 0.001). Else distance is (X - p1) . d1 with X
// where the lines cross.
bool IntersectLines(const Qel::Vector2& p1, const Qel::Vector2& d1, const Qel::Vector2& p2, const Qel::Vector2& d2,
                    float& distance);
// The graphic's Position through its parent's world transform.
Qel::Vector2 GetWorldPosition(const Qel::Graphic& graphic);
// Size / 2 and Size through the graphic's own world transform.
Qel::Vector2 GetGraphicCenter(const Qel::Graphic& graphic);
Qel::Vector2 GetGraphicCorner(const Qel::Graphic& graphic);
// The bone's end point as its last update posed it, in world space.
Qel::Vector2 GetGraphicPointAtAngle(const Qel::Bone& bone);
// The world box of what the subtree shows: the visible images, texts, movies, nine-grids and
// distortion meshes; when there are none, every visible graphic's rectangle. Empty when nothing
// is visible.
Qel::Aabb2 GetWorldBounds(const Qel::Actor& actor);
// The alpha byte of the graphic's Color becomes a x 255, clamped to 0..255.
void SetActorAlpha(Qel::Graphic& graphic, float alpha);

// Colours ------------------------------------------------------------------------------------

// Packed 0xAARRGGBB values.
inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// White with the alpha byte trunc(alpha x 255), clamped to 0..255; NaN gives 0.
Qel::Color WhiteWithAlpha(float alpha);

// Scene trees --------------------------------------------------------------------------------

// replacement takes old's properties, children and place among its parent's children (old must
// have a parent). old is deleted when asked; otherwise the caller owns it, with its children.
void ReplaceActor(Qel::Actor* old, Qel::Actor* replacement, bool deleteOld);
// Every audio actor below the root becomes a positional one, copied from it.
void ReplaceAudioWithPositionalAudio(Qel::Actor& root);
// Every graphic of the subtree drawn with the Add blend mode is drawn with Default instead.
void ResetAddBlendRecursive(Qel::Actor& root);
// Every particle emitter of the subtree, the root included, loses its live particles.
void ClearParticlesRecursive(Qel::Actor& root);
// Plays the subtree from frame 0, children first; a subtree whose root has named markers is left
// alone.
void RestartAnimationsRecursive(Qel::Actor& actor);
// The graphic of that name anywhere below the actor; a missing one ("Object not found: ") or one
// that is no graphic ("Not a graphic: ") fails an assertion.
Qel::Graphic& GetChildGraphic(const Qel::Actor& actor, const char* name);
// Every actor of that name in the subtree plays the marker; the search stops at a match.
void PlayMarkerByName(Qel::Actor& root, const std::string& actorName, const std::string& markerName);
// The scene's time at that fraction between its first two markers, then an update by 0 ms.
void SetAnimationProgress(Qel::Actor& scene, float fraction);
// The same between two named markers; a missing one is fatal ("Object not found: ").
void SetAnimationBetweenMarkers(Qel::Actor& scene, const std::string& markerA, const std::string& markerB,
                                float fraction);

// Appends the texts below the actor named exactly so (or, partial, whose names contain it), in
// child order, descending into every child when recursive.
void FindTextsByName(Qel::Actor& actor, const std::string& name, std::vector<Qel::Text*>& texts, bool recursive,
                     bool partial);
// Sets, or appends to, the text of every text anywhere below the actor named exactly so. Appending
// first puts a dictionary key in the text through the dictionary.
void SetTextByName(Qel::Actor& actor, const std::string& name, const std::string& text);
void AppendTextByName(Qel::Actor& actor, const std::string& name, const std::string& text);

// Libraries ----------------------------------------------------------------------------------

// A new copy of the named scene of "Data\characters.scene", "Data\items.scene" or
// "Data\effects.scene", scaled from pixels to world units; the caller owns it. A library is read
// on first use. A missing name is fatal ("Character %s not found.", ...).
Qel::Graphic* GetCharacter(const std::string& name);
Qel::Graphic* GetItem(const std::string& name);
Qel::Graphic* GetEffect(const std::string& name);
// The same for an effect a graphic may do without: null when the library or the name is missing.
Qel::Graphic* FindEffect(const std::string& name);
// Frees the three libraries (and the copies made ahead); the next use reads them again.
void ReleaseSceneLibraries();

// Copies made ahead of need. While a SceneUseRecord lives, every copy the four functions above
// make is noted by its library and name; the notes of the last record to end are kept. Then
// PrepareSceneCopies makes copies of the noted scenes, in the order noted, as long as its time
// allows, and a copy asked later of such a name is one of them, taken as it is. A level built
// again from the objects it was built from before (after a death) so finds the copies of its
// creatures made while the screen faded out, instead of making them all in the frame that builds
// it. Copies of the library scenes draw no random numbers: one made ahead is the copy that would
// have been made then. DropPreparedSceneCopies deletes the copies no one took.
class SceneUseRecord {
public:
    SceneUseRecord();
    ~SceneUseRecord();
    SceneUseRecord(const SceneUseRecord&) = delete;
    SceneUseRecord& operator=(const SceneUseRecord&) = delete;
};
// Makes copies of the noted scenes not made yet until budgetMs milliseconds have passed (at
// least one per call while any is left); true once each noted scene has had its copy made.
bool PrepareSceneCopies(double budgetMs);
// The copies made ahead and not taken yet.
size_t CountPreparedSceneCopies();
void DropPreparedSceneCopies();

// Tokens and numbers -------------------------------------------------------------------------

// The standard white-space set: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Skips white space, copies the following run of other characters into token and moves the
// cursor behind it. False, with an empty token, when the text ends first.
bool ReadToken(std::string_view& cursor, std::string& token);

// The whole token as a number, or nothing: a sign, digits, a fraction and an exponent are
// accepted; trailing characters, an infinity, a NaN or a value outside the type's range are not.
std::optional<float> ParseFloatToken(std::string_view token);
std::optional<int32_t> ParseIntToken(std::string_view token);

// A name or token from a file as a message shows it (the engine's, StringUtils.h).
using Qel::ShownInMessage;

// The number with the dictionary's "THOUSANDS_SEPARATOR" between groups of three digits.
std::string FormatThousands(int32_t number);
// The digits (after an optional minus sign) grouped by threes from the right.
std::string InsertThousandsSeparators(const std::string& digits);

// Skips blanks, line ends and '#' comments, as the engine's lexer does.
void SkipBlanksAndComments(Qel::Stream& stream);

// Sound, input and cursor --------------------------------------------------------------------

// Plays the file once on the sound-effects group and resumes it; the channel, 0 when it failed.
uint32_t PlaySoundFile(const std::string& path);
uint32_t PlaySoundFileVolumePan(const std::string& path, float volume, float pan);
// Streams the music on the music group unless it is the one playing; the one playing fades out
// over a second. An empty name only stops the music.
void PlayMusic(const std::string& name, bool fadeIn, bool loop);
void StopMusic(float fadeSeconds);
// The music playing ("" when none) and its channel.
const std::string& GetCurrentMusic();
uint32_t GetCurrentMusicChannel();

// Keeps audio actors from starting sounds for its lifetime.
class ScopedAudioMute {
public:
    ScopedAudioMute();
    ~ScopedAudioMute();
    ScopedAudioMute(const ScopedAudioMute&) = delete;
    ScopedAudioMute& operator=(const ScopedAudioMute&) = delete;

private:
    bool m_previous;
};

// Whether "SHIFT" of the first keyboard is down.
bool IsShiftPressed();
// Shows or hides the system pointer. Hiding remembers where it was; showing puts it back there
// unless keepPosition is set.
void SetSystemCursorVisible(bool show, bool keepPosition);
bool IsSystemCursorVisible();
// The box in red, its left part up to the fraction in green.
void DrawProgressBar(const Qel::Aabb2& box, float fraction);
