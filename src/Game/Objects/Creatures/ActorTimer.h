#pragma once
// A bare actor that counts the milliseconds its parent scene lets pass: as a child of a
// creature's scene it times the creature's own animation clock (the squid's swim strokes).

#include "QelEngine/Common/Actor.h"

#include <cstdint>

class ActorTimer : public Qel::RTTIClass<ActorTimer, Qel::Actor> {
public:
    static constexpr std::string_view ClassName = "ActorTimer";

    ActorTimer() = default;

    // Milliseconds counted since construction, plus whatever was set.
    int32_t GetElapsed() const { return m_elapsed; }
    void SetElapsed(int32_t ms) { m_elapsed = ms; }

    void Update(int32_t timeMs) override;

private:
    int32_t m_elapsed = 0;
};
