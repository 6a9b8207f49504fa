#pragma once
// A texture drawn over a grid of cells whose corners are the mesh's children: one mesh point per
// grid corner, in row-major order. Points can be moved, recoloured and bound to the bones of the
// mesh's parent, which bends the picture. The mesh's own placement is applied by its points, so
// its render state keeps the parent's matrix.

#include "QelEngine/Common/Graphic.h"
#include "QelEngine/Common/TextureSource.h"

#include <string>
#include <vector>

namespace Qel {

class MeshPoint;

class DistortionMesh : public AnimableClass<DistortionMesh, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::DistortionMesh";
    static void Register();

    // Grids beyond this many points are refused: they would make that many actors.
    static constexpr int MaxPointCount = 65536;

    struct Vertex {
        Vector2 position;
        Vector2 uv;
        Color color;
    };

    // A grid of 2 x 2 cells: nine points named "0;0" to "2;2".
    DistortionMesh();

    const std::string& GetTexturePath() const { return m_texture.GetPath(); }
    void SetTexturePath(const std::string& path);
    int GetNumRows() const { return m_numRows; }
    // Stores only: the grid follows when it is rebuilt.
    void SetNumRows(int rows) { m_numRows = rows; }
    int GetNumCols() const { return m_numCols; }
    void SetNumCols(int cols) { m_numCols = cols; }
    const std::string& GetTextureKey() const { return m_texture.GetKey(); }
    const Aabb2& GetTextureRegion() const { return m_texture.GetRegion(); }

    // Whether NumRows and NumCols make a grid of at least one cell and at most MaxPointCount
    // points.
    bool HasValidGrid() const;
    // (NumRows + 1) x (NumCols + 1), or 0 without a valid grid.
    int GetPointCount() const;
    // The mesh point of the row and column; a position outside the grid is the collection's
    // assertion.
    MeshPoint* GetPoint(int row, int column) const;
    // Removes every child and makes a fresh grid of points; none without a valid grid.
    void RebuildGrid();
    // The vertices of the last draw, row-major.
    const std::vector<Vertex>& GetVertices() const { return m_vertices; }

    bool IsSourceLoaded() const override;
    // Rebuilds the grid.
    void LoadPendingSource() override;
    void AcquireResources() override;
    void ReleaseResources() override;
    // The undeformed rectangle, hit by texels of the region whose alpha reaches the threshold.
    bool HitTestSelf(const RenderState& state, const Vector2& point) const override;
    // The parent's matrix unchanged; colour and blending as a graphic.
    RenderState ComputeRenderState(const RenderState& parent) const override;
    // The cells; in tool mode also the points. Nothing while the children do not match the grid.
    void Render(const RenderState& state) override;
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;
    void Assign(const Actor& source) override;
    void UpdatePaths() override;
    bool IsResourceMissing() const override { return m_texture.IsMissing(); }
    Vector2 GetContentBounds() override { return m_texture.GetContentBounds(); }

private:
    // Whether the children are exactly the grid's mesh points.
    bool ChildrenMatchGrid() const;
    void FillVertices(const RenderState& state);

    TextureSource m_texture;
    int m_numCols = 2;
    int m_numRows = 2;
    std::vector<Vertex> m_vertices;
};

} // namespace Qel
