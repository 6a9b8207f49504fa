#include "LongCreaturePlacer.h"

#include "Gates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace LevelMaker {

namespace {

// Mixed into the level's seed: the placer's stream is its own.
constexpr uint64_t kStreamSalt = 0x4C6F6E6743726561ull;
// The loop runs over this many corners of the way, with a vertex every kVertexStep of them.
constexpr int kLoopLength = 16;
constexpr int kVertexStep = 4;
// A serpent keeps this many corners (across and down) from what is kept clear.
constexpr int kSerpentClear = 4;

} // namespace

LongCreaturePlacer::LongCreaturePlacer(const Plan& plan, uint64_t levelSeed)
    : m_plan(plan), m_random(levelSeed ^ kStreamSalt)
{
}

bool LongCreaturePlacer::OpenAround(const Point& p) const
{
    for (int y = p.y - 1; y <= p.y + 1; ++y)
        for (int x = p.x - 1; x <= p.x + 1; ++x)
            if (m_plan.cave.Solid(x, y))
                return false;
    return true;
}

bool LongCreaturePlacer::Near(const Point& p, const std::vector<Point>& others, int distance)
{
    for (const Point& other : others)
        if (std::abs(other.x - p.x) + std::abs(other.y - p.y) < distance)
            return true;
    return false;
}

std::vector<Point> LongCreaturePlacer::DragonLoop()
{
    const int length = int(m_plan.path.size());
    // Where the avatar leads its friends to their house: 40 % to 70 % of the way; on a short
    // swim, anywhere from a fifth to four fifths of it.
    int begin = length * 2 / 5;
    int room = length * 7 / 10 - kLoopLength - begin;
    if (room < 0) {
        begin = length / 5;
        room = length * 4 / 5 - kLoopLength - begin;
    }
    if (room < 0)
        return {};
    const int start = begin + m_random.Below(room + 1);
    std::vector<Point> loop;
    for (int i = start; i <= start + kLoopLength; i += kVertexStep)
        loop.push_back(m_plan.path[size_t(i)]);
    for (int i = start + kLoopLength - kVertexStep / 2; i > start; i -= kVertexStep)
        loop.push_back(m_plan.path[size_t(i)]);
    return loop;
}

std::vector<SerpentSpot> LongCreaturePlacer::Serpents(int count, const std::vector<Point>& clear, const SavingPlaces& saves)
{
    const int length = int(m_plan.path.size());
    std::vector<SerpentSpot> found;
    std::vector<Point> taken = clear;
    // Past the middle, where the body has the way behind it to lie along: 55 % to 90 %; on a
    // crowded way, anywhere from a fifth of it to near its end.
    const int begin = std::max(length * 11 / 20, 2);
    const int end = length * 9 / 10;
    for (int n = 0; n < count && end > begin; ++n) {
        const int first = begin + m_random.Below(end - begin);
        // From the first corner round the stretch: the first that is open water if asked and
        // that far from the rest, or -1.
        const auto search = [&](int from, int to, bool open, int distance) {
            for (int k = 0; k < to - from; ++k) {
                const int i = from + (std::clamp(first, from, to - 1) - from + k) % (to - from);
                const Point& at = m_plan.path[size_t(i)];
                if ((!open || OpenAround(at)) && !Near(at, taken, distance) && !saves.Reached(WorldOf(at)))
                    return i;
            }
            return -1;
        };
        // Open water well clear of the rest first; where the way has none, a corner of the way
        // itself, then nearer to the rest.
        int chosen = search(begin, end, true, kSerpentClear);
        if (chosen < 0)
            chosen = search(begin, end, false, kSerpentClear);
        if (chosen < 0)
            chosen = search(begin, end, false, kSerpentClear - 1);
        const int wideBegin = std::max(length / 5, 2);
        const int wideEnd = length * 19 / 20;
        if (chosen < 0 && wideEnd > wideBegin)
            chosen = search(wideBegin, wideEnd, false, kSerpentClear - 1);
        if (chosen < 0)
            break;
        const Point& at = m_plan.path[size_t(chosen)];
        const Point& behind = m_plan.path[size_t(chosen - 2)];
        SerpentSpot spot;
        spot.cell = at;
        spot.rotation = float(std::atan2(double(at.y - behind.y), double(at.x - behind.x)) * 180.0 / 3.14159265358979);
        found.push_back(spot);
        taken.push_back(at);
    }
    return found;
}

} // namespace LevelMaker
