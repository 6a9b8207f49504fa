#include "Host/Gpu/BatchingDevice.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace Host::Gpu {

namespace {

bool IsLines(Topology topology)
{
    return topology == Topology::LineStrip || topology == Topology::LineList;
}

// The vertices the draw has in a batch: its lines as a list, its triangles as quads. A fan's
// triangles pair into quads round its first vertex; a triangle that has no partner, and each
// triangle of a strip or a list, is a quad whose last two vertices are the same (its second
// triangle has no area and draws nothing).
int BatchedVertices(Topology topology, int count)
{
    switch (topology) {
    case Topology::TriangleFan: return count >= 3 ? 4 * ((count - 1) / 2) : 0;
    case Topology::TriangleStrip: return count >= 3 ? 4 * (count - 2) : 0;
    case Topology::LineStrip: return count >= 2 ? 2 * (count - 1) : 0;
    case Topology::TriangleList: return 4 * (count / 3);
    case Topology::LineList: return count - count % 2;
    case Topology::QuadList: return count - count % 4;
    }
    return 0;
}

// Writes the primitives of the draw as a batch holds them (see BatchedVertices), each triangle
// with its vertices in the order the topology gives them, so that they rasterise exactly as the
// draw itself would.
template <class V>
void WriteBatched(V* out, Topology topology, const V* v, int count)
{
    const auto triangle = [&out](const V& a, const V& b, const V& c) {
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = c;
        out += 4;
    };
    switch (topology) {
    case Topology::TriangleFan: {
        int i = 1;
        for (; i + 2 < count; i += 2) {
            out[0] = v[0];
            out[1] = v[i];
            out[2] = v[i + 1];
            out[3] = v[i + 2];
            out += 4;
        }
        if (i + 1 < count)
            triangle(v[0], v[i], v[i + 1]);
        break;
    }
    case Topology::TriangleStrip:
        // Every other triangle of a strip takes its first two vertices the other way round.
        for (int i = 0; i + 2 < count; ++i)
            triangle(v[i % 2 == 0 ? i : i + 1], v[i % 2 == 0 ? i + 1 : i], v[i + 2]);
        break;
    case Topology::TriangleList:
        for (int i = 0; i + 2 < count; i += 3)
            triangle(v[i], v[i + 1], v[i + 2]);
        break;
    case Topology::LineStrip:
        for (int i = 0; i + 1 < count; ++i) {
            *out++ = v[i];
            *out++ = v[i + 1];
        }
        break;
    case Topology::LineList:
    case Topology::QuadList:
        std::memcpy(out, v, sizeof(V) * size_t(BatchedVertices(topology, count)));
        break;
    }
}

} // namespace

bool DrawState::operator==(const DrawState& other) const
{
    return SharesBatch(other) && std::memcmp(transforms.data(), other.transforms.data(), sizeof(transforms)) == 0;
}

bool DrawState::SharesBatch(const DrawState& other) const
{
    return blend == other.blend && source == other.source && destination == other.destination &&
           textures == other.textures && combine == other.combine;
}

BatchingDevice::~BatchingDevice() = default;

void BatchingDevice::SetTransform(Slot slot, const Mat4& matrix)
{
    Mat4& current = m_state.transforms[size_t(slot)];
    if (std::memcmp(&current, &matrix, sizeof(Mat4)) == 0)
        return;
    current = matrix;
    m_transformsChanged = true;
    StopQuadsJoining();
}

void BatchingDevice::SetBlend(bool enable)
{
    if (m_state.blend == enable)
        return;
    m_state.blend = enable;
    m_settingsChanged = true;
    StopQuadsJoining();
}

void BatchingDevice::SetBlendFactors(Factor source, Factor destination)
{
    if (m_state.source == source && m_state.destination == destination)
        return;
    m_state.source = source;
    m_state.destination = destination;
    m_settingsChanged = true;
    StopQuadsJoining();
}

void BatchingDevice::Bind(int stage, Texture* texture)
{
    if (stage < 0 || stage > 1 || m_state.textures[size_t(stage)] == texture)
        return;
    m_state.textures[size_t(stage)] = texture;
    m_settingsChanged = true;
    StopQuadsJoining();
}

void BatchingDevice::SetCombine(Combine combine)
{
    if (m_state.combine == combine)
        return;
    m_state.combine = combine;
    m_settingsChanged = true;
    StopQuadsJoining();
}

void BatchingDevice::Draw(Topology topology, Layout layout, const void* vertices, int count)
{
    CloseQuadRun();
    if (count <= 0 || !vertices)
        return;
    const int listed = BatchedVertices(topology, count);
    if (listed == 0)
        return; // not one whole primitive: nothing to draw
    const size_t bytes = size_t(listed) * VertexSize(layout);
    if (!m_batching || bytes > MaxBatchBytes) {
        Flush();
        ++m_drawCalls;
        m_vertexBytes += size_t(count) * VertexSize(layout);
        Submit(m_state, topology, layout, vertices, count, {&m_state.transforms, 1, nullptr});
        return;
    }
    const bool lines = IsLines(topology);
    bool joins = m_batchBytes > 0 && layout == m_batchLayout && lines == m_batchLines &&
                 m_batchBytes + bytes <= MaxBatchBytes && (!m_settingsChanged || m_state.SharesBatch(m_batchState));
    // A set made and put back again (a pushed, moved and popped world) is still the last one.
    const bool newTransforms = joins && m_transformsChanged &&
                               std::memcmp(&m_batchTransforms.back(), &m_state.transforms, sizeof(Transforms)) != 0;
    if (newTransforms && int(m_batchTransforms.size()) == MaxBatchTransforms)
        joins = false;
    if (!joins) {
        Flush();
        m_batch = BatchMemory(bytes, m_batchRoom);
        m_batchState = m_state;
        m_batchLayout = layout;
        m_batchLines = lines;
        m_batchPlaced = false;
        m_batchTransforms.push_back(m_state.transforms);
        ++m_drawCalls;
    } else if (newTransforms) {
        if (!m_batchPlaced)
            StartPlacing(layout);
        m_batchTransforms.push_back(m_state.transforms);
    }
    m_settingsChanged = m_transformsChanged = false;
    m_quadsJoin = layout == Layout::Textured && !lines;
    Reserve(bytes);
    Append(topology, layout, vertices, count, bytes);
}

void BatchingDevice::DrawTexturedQuad(const TexturedVertex* v)
{
    // The fan of four is a quad as it stands.
    if (TexturedVertex* room = TexturedQuadRoom())
        std::memcpy(room, v, 4 * sizeof(TexturedVertex));
    else
        Draw(Topology::TriangleFan, Layout::Textured, v, 4);
}

TexturedVertex* BatchingDevice::QuadRoomOn(Texture* texture)
{
    CloseQuadRun();
    if (m_state.textures[0] != texture) {
        m_state.textures[0] = texture;
        m_settingsChanged = true;
        m_quadsJoin = false;
        return nullptr; // a quad after a change of texture goes by way of Draw, which may join it
    }
    TexturedVertex* room = QuadRoom();
    if (room && !m_batchPlaced) {
        // The rooms that follow, as QuadRoom would give them: in the room the batch has.
        const size_t quads = (std::min(m_batchRoom, MaxBatchBytes) - m_batchBytes) / (4 * sizeof(TexturedVertex));
        if (quads > 0) {
            auto* next = reinterpret_cast<TexturedVertex*>(m_batch + m_batchBytes);
            m_quadRun = {texture, next, next + 4 * quads};
        }
    }
    return room;
}

void BatchingDevice::PlaceQuad()
{
    std::fill_n(m_batchIndices.get() + m_batchBytes / sizeof(TexturedVertex), 4,
                uint16_t(m_batchTransforms.size() - 1));
}

void BatchingDevice::Append(Topology topology, Layout layout, const void* vertices, int count, size_t bytes)
{
    std::byte* out = m_batch + m_batchBytes;
    switch (layout) {
    case Layout::Colour:
        WriteBatched(reinterpret_cast<ColourVertex*>(out), topology, static_cast<const ColourVertex*>(vertices), count);
        break;
    case Layout::Textured:
        WriteBatched(reinterpret_cast<TexturedVertex*>(out), topology, static_cast<const TexturedVertex*>(vertices),
                     count);
        break;
    case Layout::TwoTextures:
        WriteBatched(reinterpret_cast<TwoTextureVertex*>(out), topology,
                     static_cast<const TwoTextureVertex*>(vertices), count);
        break;
    }
    if (m_batchPlaced) {
        const size_t stride = VertexSize(layout);
        std::fill_n(m_batchIndices.get() + m_batchBytes / stride, bytes / stride,
                    uint16_t(m_batchTransforms.size() - 1));
    }
    m_batchBytes += bytes;
}

void BatchingDevice::StartPlacing(Layout layout)
{
    // An index for every vertex a batch can hold, of the smallest layout.
    if (!m_batchIndices)
        m_batchIndices = std::make_unique_for_overwrite<uint16_t[]>(MaxBatchBytes / sizeof(ColourVertex));
    std::fill_n(m_batchIndices.get(), m_batchBytes / VertexSize(layout), uint16_t(0));
    m_batchPlaced = true;
}

std::byte* BatchingDevice::BatchMemory(size_t, size_t& room)
{
    if (!m_ownBatch)
        m_ownBatch = std::make_unique_for_overwrite<std::byte[]>(MaxBatchBytes);
    room = MaxBatchBytes;
    return m_ownBatch.get();
}

std::byte* BatchingDevice::MoreBatchMemory(std::byte* batch, size_t used, size_t bytes, size_t& room)
{
    std::byte* own = BatchingDevice::BatchMemory(bytes, room);
    if (batch != own)
        std::memcpy(own, batch, used);
    return own;
}

void BatchingDevice::WarmLooks(const Look* looks, int count)
{
    if (count <= 0 || !Target())
        return;
    Flush();
    const DrawState kept = m_state;
    const std::unique_ptr<Texture> texture = NewTexture(1, 1, 1, Format::BGRA8, false);
    if (!texture)
        return;
    const uint32_t clear = 0;
    (void)Upload(*texture, 0, {0, 0, 1, 1}, &clear, 4);
    const TexturedVertex point{0, 0, 0, 0, 0, 0};
    const TexturedVertex quad[4] = {point, point, point, point};
    const TwoTextureVertex twoPoint{0, 0, 0, 0, 0, 0, 0, 0};
    const TwoTextureVertex twoQuad[4] = {twoPoint, twoPoint, twoPoint, twoPoint};
    // The world as set, moved, and turned a quarter: a device may place vertices by matrices that
    // turn in another way than by those that only scale and move.
    const Mat4 world = kept.transforms[size_t(Slot::World)];
    Mat4 moved = world;
    moved.m[3][0] += 1;
    Mat4 turned = world;
    for (int column = 0; column < 4; ++column) {
        turned.m[0][column] = world.m[1][column];
        turned.m[1][column] = -world.m[0][column];
    }
    for (const Look& look : std::span(looks, size_t(count))) {
        SetBlend(look.blend);
        SetBlendFactors(look.source, look.destination);
        SetCombine(look.combine);
        const bool two = look.combine == Combine::TwoTextures;
        Bind(0, texture.get());
        Bind(1, two ? texture.get() : nullptr);
        const Layout layout = two ? Layout::TwoTextures : Layout::Textured;
        const void* vertices = two ? static_cast<const void*>(twoQuad) : static_cast<const void*>(quad);
        // Alone and as a batch placed by two sets, upright and with a turned world.
        for (const Mat4* second : {&moved, &turned}) {
            for (int sets = 1; sets <= 2; ++sets) {
                for (int set = 0; set < sets; ++set) {
                    SetTransform(Slot::World, set == 0 && (sets == 2 || second == &moved) ? world : *second);
                    Draw(Topology::TriangleFan, layout, vertices, 4);
                }
                Flush();
            }
        }
    }
    SetTransform(Slot::World, world);
    SetBlend(kept.blend);
    SetBlendFactors(kept.source, kept.destination);
    SetCombine(kept.combine);
    Bind(0, kept.textures[0]);
    Bind(1, kept.textures[1]);
}

void BatchingDevice::Flush()
{
    CloseQuadRun();
    if (m_batchBytes == 0)
        return;
    const int count = int(m_batchBytes / VertexSize(m_batchLayout));
    const int sets = int(m_batchTransforms.size());
    m_vertexBytes += m_batchBytes + (sets > 1 ? sizeof(uint16_t) * size_t(count) : 0);
    m_batchBytes = 0;
    StopQuadsJoining();
    std::byte* vertices = m_batch;
    m_batch = nullptr;
    Submit(m_batchState, m_batchLines ? Topology::LineList : Topology::QuadList, m_batchLayout, vertices, count,
           {m_batchTransforms.data(), sets, sets > 1 ? m_batchIndices.get() : nullptr});
    m_batchTransforms.clear();
}

void BatchingDevice::SetBatching(bool on)
{
    Flush();
    m_batching = on;
}

void BatchingDevice::RestoreDrawState()
{
    Flush();
    m_state = DrawState();
    m_settingsChanged = m_transformsChanged = true;
    StopQuadsJoining();
}

void BatchingDevice::ForgetTexture(Texture* texture)
{
    TextureGoing(*texture);
    Flush();
    for (Texture*& bound : m_state.textures)
        if (bound == texture) {
            bound = nullptr;
            m_settingsChanged = true;
            StopQuadsJoining();
        }
}

} // namespace Host::Gpu
