/*
 * Draws a texture over a grid of movable points, so that moving the points bends the picture. The
 * points are MeshPoint children stored row by row, and RebuildGrid, GetPoint, FillVertices and
 * Render all depend on that order. Render first checks that the children still match the grid,
 * then computes one vertex per point and draws one quad per cell. The state's matrix is the
 * parent's alone, because the mesh's own transform already goes into the vertices; code that needs
 * the full matrix multiplies it in again.
 */
#include "QelEngine/Common/DistortionMesh.h"

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/PointObject.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"
#include "QelEngine/PyraSources/Common/TextureManager.h"

namespace Qel {

void DistortionMesh::Register()
{
    AddAnimatableProperty<DistortionMesh, std::string>("TexturePath", &DistortionMesh::GetTexturePath,
                                                       &DistortionMesh::SetTexturePath);
    AddProperty<DistortionMesh, int>("NumRows", &DistortionMesh::GetNumRows, &DistortionMesh::SetNumRows);
    AddProperty<DistortionMesh, int>("NumCols", &DistortionMesh::GetNumCols, &DistortionMesh::SetNumCols);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Path", "TexturePath", "Wildcard 'Image files (*.png, *.dds)|*.*;*.png;*.dds'")
            .Property("Int", "NumRows")
            .Property("Int", "NumCols")
            .Text();
    });
}

DistortionMesh::DistortionMesh()
{
    SetContainer(true);
    RebuildGrid();
}

void DistortionMesh::Assign(const Actor& source)
{
    if (const auto* other = DynamicCast<DistortionMesh>(&source))
        m_texture.TakeResolved(other->m_texture, source);
    Graphic::Assign(source);
}

void DistortionMesh::SetTexturePath(const std::string& path)
{
    m_texture.SetPath(*this, path);
}

void DistortionMesh::UpdatePaths()
{
    m_texture.Resolve(*this);
    Graphic::UpdatePaths();
}

bool DistortionMesh::HasValidGrid() const
{
    // Bounding each count first keeps the additions of 1 below from overflowing an int.
    if (m_numRows <= 0 || m_numCols <= 0 || m_numRows >= MaxPointCount || m_numCols >= MaxPointCount)
        return false;
    // The limit is on points, not cells: 2 rows and 3 columns of cells need 3 x 4 = 12 points. The
    // product is taken in 64 bits so that it cannot wrap.
    return int64_t{m_numRows + 1} * int64_t{m_numCols + 1} <= MaxPointCount;
}

int DistortionMesh::GetPointCount() const
{
    return HasValidGrid() ? (m_numRows + 1) * (m_numCols + 1) : 0;
}

MeshPoint* DistortionMesh::GetPoint(int row, int column) const
{
    // Each row holds one point more than there are columns. With 3 columns, row 1 and column 2
    // give 2 + 1 x 4 = 6.
    const int64_t index = int64_t{column} + int64_t{row} * int64_t{m_numCols + 1};
    // Row and column are tested one by one, as a bad pair can still give a valid index: with 3
    // columns, row 0 and column 4 would land on the first point of row 1.
    const bool inside = row >= 0 && column >= 0 && row <= m_numRows && column <= m_numCols;
    // Outside the grid the index is made out of range, so the collection's check reports it.
    const uint32_t at = inside ? uint32_t(index) : GetChildren().GetCount();
    return DynamicCast<MeshPoint>(GetChildren().Get(at));
}

void DistortionMesh::RebuildGrid()
{
    // The old points go even when the new grid turns out invalid, and changes made to them are not
    // carried over.
    GetChildren().Clear();
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    if (!HasValidGrid()) {
        Warning(Sprintf("Distortion mesh '%s' has no grid of %d x %d cells\n", ShownInMessage(GetName()).c_str(), m_numRows,
                        m_numCols));
        return;
    }
    // Rows outside and columns inside give the order that GetPoint and Render compute their
    // indices for.
    for (int r = 0; r <= m_numRows; ++r) {
        for (int c = 0; c <= m_numCols; ++c) {
            auto* point = new MeshPoint;
            point->SetName(Sprintf("%d;%d", r, c));
            // Runs from 0 to 1 across the grid: with 2 rows and 4 columns the point "1;1" gets
            // (0.25, 0.5). HasValidGrid has already ruled out a division by zero. Anchor and
            // texture coordinate start out equal, so the picture begins undistorted.
            const Vector2 uv(float(c) / float(m_numCols), float(r) / float(m_numRows));
            point->SetAnchor(uv);
            point->SetUV(uv);
            GetChildren().Add(point);
        }
    }
}

bool DistortionMesh::IsSourceLoaded() const
{
    // An invalid grid has a point count of 0, which a mesh without children would match, so the
    // validity is asked for as well.
    return Graphic::IsSourceLoaded() && GetChildren().GetCount() == uint32_t(GetPointCount()) && HasValidGrid();
}

void DistortionMesh::LoadPendingSource()
{
    Graphic::LoadPendingSource();
    // After the base class, so that the grid is built from the row and column counts as they stand
    // once it has loaded.
    RebuildGrid();
}

void DistortionMesh::AcquireResources()
{
    m_texture.Acquire();
    Graphic::AcquireResources();
}

void DistortionMesh::ReleaseResources()
{
    m_texture.Release();
    Graphic::ReleaseResources();
}

RenderState DistortionMesh::ComputeRenderState(const RenderState& parent) const
{
    RenderState state = Graphic::ComputeRenderState(parent);
    // FillVertices applies the local transform to every point; leaving it in the matrix too would
    // apply it twice.
    state.matrix = parent.matrix;
    return state;
}

bool DistortionMesh::ChildrenMatchGrid() const
{
    const ActorCollection& children = GetChildren();
    if (!HasValidGrid() || children.GetCount() != uint32_t(GetPointCount()))
        return false;
    // The type check is what allows the static_cast in FillVertices, so Render must call this
    // first.
    for (uint32_t i = 0; i < children.GetCount(); ++i)
        if (!DynamicCast<MeshPoint>(children.Get(i)))
            return false;
    return true;
}

void DistortionMesh::FillVertices(const RenderState& state)
{
    const ActorCollection& children = GetChildren();
    m_vertices.resize(children.GetCount());
    const Matrix32 local = GetLocalTransform();
    // The bones come from the parent; a mesh without one passes null.
    const BoneTable* bones = GetParent() ? &GetParent()->GetBoneTable() : nullptr;
    for (uint32_t i = 0; i < children.GetCount(); ++i) {
        const auto* point = static_cast<const MeshPoint*>(children.Get(i));
        Vertex& vertex = m_vertices[i];
        vertex.position = point->GetTransformedPosition(local, GetSize(), bones);
        // The point's coordinates refer to the whole picture and are mapped to the region of the
        // texture that holds it.
        vertex.uv = m_texture.MapToRegion(point->GetUV());
        vertex.color = Color::Modulate(point->GetColor(), state.color);
    }
}

void DistortionMesh::Render(const RenderState& state)
{
    ManagedTexture* texture = m_texture.Get();
    if (!texture || IsMasked() || !ChildrenMatchGrid())
        return;
    BeginRender(state);
    FillVertices(state);
    PlatformRenderer& renderer = RendererSubsystem::Get();
    const int drawMode = BlendModeToDrawMode(state.blendMode);
    const size_t stride = size_t(m_numCols) + 1;
    for (int r = 0; r < m_numRows; ++r) {
        for (int c = 0; c < m_numCols; ++c) {
            // Goes round the cell's edge, not row by row. With 3 columns the stride is 4, and the
            // cell at row 1, column 2 has the corners 6, 7, 11 and 10. Neighbouring cells read the
            // same vertices, so they stay joined however the points move.
            const size_t corners[4] = {size_t(r) * stride + size_t(c), size_t(r) * stride + size_t(c) + 1,
                                       (size_t(r) + 1) * stride + size_t(c) + 1, (size_t(r) + 1) * stride + size_t(c)};
            Vector2 positions[4], uvs[4];
            Color colors[4];
            for (int k = 0; k < 4; ++k) {
                const Vertex& vertex = m_vertices[corners[k]];
                positions[k] = vertex.position;
                uvs[k] = vertex.uv;
                colors[k] = vertex.color;
            }
            renderer.DrawTexturedQuad2D(texture, positions, uvs, colors, drawMode);
        }
    }
    EndRender();
    if (GetToolMode()) {
        RenderState points = state;
        // Puts back the mesh's own transform, which ComputeRenderState left out.
        points.matrix = GetLocalTransform() * state.matrix;
        Actor::Render(points);
    }
}

void DistortionMesh::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (IsMasked() || !list)
        return;
    list->Add(this, state, m_texture.Get(), BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

bool DistortionMesh::HitTestSelf(const RenderState& state, const Vector2& point) const
{
    if (IsMasked())
        return false;
    // Only the Contents method or tool mode goes on to the test of the texture's alpha.
    if (GetHitTestMethod() != HitTestMethod::Contents && !GetToolMode())
        return Graphic::HitTestSelf(state, point);
    Vector2 q, size;
    // Needs the full matrix, so the local transform is multiplied in. The test uses the mesh's
    // rectangle and does not look at the positions of the points.
    if (!HitTestRectangle(GetLocalTransform() * state.matrix, point, q, size))
        return false;
    // The hit as a fraction of the rectangle: (50, 20) in a size of 200 x 80 is (0.25, 0.25), then
    // mapped to the region as the vertices are.
    const Vector2 uv = m_texture.MapToRegion(Vector2(q.x / size.x, q.y / size.y));
    const TextureSource::Lookup texture(m_texture.GetKey());
    // The state's colour is included, so a mesh that is faded far enough no longer takes hits.
    const Color texel = Color::Modulate(
        texture->GetPixel(TexelIndex(uv.x, texture->GetWidth()), TexelIndex(uv.y, texture->GetHeight())), state.color);
    return int(texel.GetAlpha()) >= Image::sHitTestAlphaThreshold;
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::DistortionMesh);
