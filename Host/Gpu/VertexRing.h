#pragma once
// Where a stream of vertex batches is written into one buffer that is never replaced. The writer
// goes round it; a fence put after the draws of each stretch written tells when the GPU has read
// that stretch, and the writer waits on it only when it comes round to those bytes again. Nothing
// is orphaned or zero-filled once the buffer exists, and the memory stays what it was.

#include <cstddef>
#include <deque>

namespace Host::Gpu {

// The fences of the GPU the ring's draws go to.
class RingFences {
public:
    using Fence = void*;
    virtual ~RingFences() = default;
    // A fence after every command issued so far.
    virtual Fence Insert() = 0;
    // Whether the GPU is past the fence; when asked to wait, returns once it is.
    virtual bool Passed(Fence fence, bool wait) = 0;
    virtual void Delete(Fence fence) = 0;
};

class VertexRing {
public:
    // A fence is put after every `fenceEvery` bytes written, or more when a write is larger.
    VertexRing(size_t bytes, size_t fenceEvery, RingFences& fences);
    ~VertexRing();
    VertexRing(const VertexRing&) = delete;
    VertexRing& operator=(const VertexRing&) = delete;

    // Where `bytes` contiguous bytes, at a multiple of `alignment`, may be written now that no draw
    // in flight reads: ahead of the last write, or from the start when there is no room ahead.
    // Waits for the GPU only when what it still reads leaves no such room.
    size_t Reserve(size_t bytes, size_t alignment);
    // Whether Reserve would give room for such a write now, without waiting for the GPU.
    bool Ready(size_t bytes, size_t alignment);
    // Whether the write at `at`, which Reserve gave and whose draws are not issued yet, may run to
    // `bytes` where it is, without waiting for the GPU.
    bool Holds(size_t at, size_t bytes);
    // The draws of what was written at the place Reserve gave are issued; `end` is where it ends.
    void Issued(size_t end);

    size_t Size() const { return m_size; }
    // How often Reserve had to wait for the GPU (a stall a frame feels).
    size_t Waits() const { return m_waits; }

private:
    struct Stretch {
        RingFences::Fence fence;
        size_t end; // of the bytes the fence covers
    };
    // Whether [from, to) holds nothing a draw in flight may read.
    bool Free(size_t from, size_t to) const;
    // Where such a write would go: ahead of the last, or from the start (round) when there is no
    // room ahead; starts again at the start once the GPU has read everything.
    size_t Place(size_t bytes, size_t alignment, bool& round);
    // Lets go of the stretches the GPU has read; waits for the oldest when asked.
    void Retire(bool wait);
    void FenceWritten();

    const size_t m_size;
    const size_t m_fenceEvery;
    RingFences& m_fences;
    std::deque<Stretch> m_inFlight; // oldest first
    size_t m_head = 0;   // where the last write ended
    size_t m_tail = 0;   // where the oldest bytes a draw may still read start
    size_t m_fenced = 0; // where the bytes covered by a fence end
    size_t m_waits = 0;
};

} // namespace Host::Gpu
