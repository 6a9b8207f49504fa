#pragma once
// The level generator's own random numbers and value noise, so the levels do not change with the
// engine's random streams: the same seed gives the same level on every machine.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LevelMaker {

// SplitMix64.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }
    // 0 <= value < 1
    double Unit() { return Next() / 4294967296.0; }
    // lo <= value < hi
    double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int Below(int n) { return int(Next() % uint32_t(n)); }

private:
    uint64_t m_state;
};

// Value noise on a lattice of the given spacing, smoothly interpolated.
class Noise {
public:
    Noise(int width, int height, int spacing, Random& random) : m_spacing(spacing)
    {
        m_columns = width / spacing + 2;
        m_rows = height / spacing + 2;
        m_values.resize(std::size_t(m_columns) * std::size_t(m_rows));
        for (double& value : m_values)
            value = random.Unit();
    }
    double At(int x, int y) const
    {
        const double fx = double(x) / m_spacing, fy = double(y) / m_spacing;
        const int x0 = int(fx), y0 = int(fy);
        const double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
        const double a = Value(x0, y0) + (Value(x0 + 1, y0) - Value(x0, y0)) * tx;
        const double b = Value(x0, y0 + 1) + (Value(x0 + 1, y0 + 1) - Value(x0, y0 + 1)) * tx;
        return a + (b - a) * ty;
    }

private:
    static double Smooth(double t) { return t * t * (3 - 2 * t); }
    double Value(int x, int y) const { return m_values[std::size_t(y) * std::size_t(m_columns) + std::size_t(x)]; }

    int m_spacing;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<double> m_values;
};

} // namespace LevelMaker
