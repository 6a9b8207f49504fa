#include "Host/Gpu/VertexRing.h"

namespace Host::Gpu {

VertexRing::VertexRing(size_t bytes, size_t fenceEvery, RingFences& fences)
    : m_size(bytes), m_fenceEvery(fenceEvery), m_fences(fences)
{
}

VertexRing::~VertexRing()
{
    for (const Stretch& stretch : m_inFlight)
        m_fences.Delete(stretch.fence);
}

// The bytes a draw may still read run from the tail round to the head: [tail, head) or, once the
// writer has gone round, [tail, end) and [0, head). Head and tail meet only when nothing is in
// flight, so a write never ends on the tail.
bool VertexRing::Free(size_t from, size_t to) const
{
    if (m_tail == m_head)
        return to <= m_size;
    if (m_tail < m_head)
        return from >= m_head ? to <= m_size : to < m_tail;
    return from >= m_head && to < m_tail;
}

size_t VertexRing::Place(size_t bytes, size_t alignment, bool& round)
{
    if (m_tail == m_head && m_inFlight.empty())
        m_tail = m_head = m_fenced = 0; // the GPU has read everything: start again at the start
    const size_t ahead = (m_head + alignment - 1) / alignment * alignment;
    round = ahead + bytes > m_size;
    return round ? 0 : ahead;
}

bool VertexRing::Ready(size_t bytes, size_t alignment)
{
    bool round = false;
    size_t at = Place(bytes, alignment, round);
    if (Free(at, at + bytes))
        return true;
    Retire(false);
    at = Place(bytes, alignment, round);
    return Free(at, at + bytes);
}

bool VertexRing::Holds(size_t at, size_t bytes)
{
    if (!Free(at, at + bytes))
        Retire(false);
    if (m_inFlight.empty() && m_tail == m_head) {
        // The GPU has read everything: the write is where the ring starts again, so that what it
        // writes past the last write's end is counted, and fenced, as written.
        m_tail = m_head = m_fenced = at;
        return at + bytes <= m_size;
    }
    return Free(at, at + bytes);
}

size_t VertexRing::Reserve(size_t bytes, size_t alignment)
{
    for (;;) {
        bool round = false;
        const size_t at = Place(bytes, alignment, round);
        if (!Free(at, at + bytes)) {
            Retire(false);
            if (!Free(at, at + bytes)) {
                FenceWritten(); // so that there is a fence to wait on
                ++m_waits;
                Retire(true);
            }
            continue;
        }
        if (round)
            FenceWritten(); // the bytes skipped at the end are let go with the stretch before them
        return at;
    }
}

void VertexRing::Issued(size_t end)
{
    m_head = end;
    const size_t unfenced = m_head >= m_fenced ? m_head - m_fenced : m_head + m_size - m_fenced;
    if (unfenced >= m_fenceEvery)
        FenceWritten();
}

void VertexRing::FenceWritten()
{
    if (m_fenced == m_head)
        return;
    m_inFlight.push_back({m_fences.Insert(), m_head});
    m_fenced = m_head;
}

void VertexRing::Retire(bool wait)
{
    while (!m_inFlight.empty()) {
        const Stretch& oldest = m_inFlight.front();
        if (!m_fences.Passed(oldest.fence, wait))
            return;
        m_fences.Delete(oldest.fence);
        m_tail = oldest.end;
        m_inFlight.pop_front();
        wait = false; // one wait frees the room of one stretch; the loop asks again if more is needed
    }
}

} // namespace Host::Gpu
