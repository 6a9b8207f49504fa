#pragma once
// A running sum over about the last second: amounts go into buckets of 0.1 s, and the sum holds
// the last ten finished buckets. The level's shake gesture watches three of them.

#include <array>

class SlidingWindowSum {
public:
    static constexpr int BucketCount = 10;
    static constexpr float BucketLength = 0.1f;

    // Adds the amount to the current bucket; each bucket length passed finishes the current
    // bucket in place of the oldest one.
    void Add(float dt, float amount)
    {
        m_current += amount;
        m_time += dt;
        while (m_time > BucketLength) {
            m_time -= BucketLength;
            m_sum += m_current - m_buckets[m_index];
            m_buckets[m_index] = m_current;
            m_index = (m_index + 1) % BucketCount;
            m_current = 0.0f;
        }
    }

    // Forgets everything.
    void Clear() { *this = SlidingWindowSum(); }

    float GetSum() const { return m_sum; }

private:
    float m_sum = 0.0f;
    float m_time = 0.0f;
    float m_current = 0.0f;
    std::array<float, BucketCount> m_buckets{};
    int m_index = 0;
};
