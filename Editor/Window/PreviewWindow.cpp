/*
 * Shows one graphic, chosen by name, in the middle of a window. SetGraphic makes it from one of
 * two circle classes, a scene cloned from the cache or an image file, then measures its content
 * and shrinks it to the view. Render draws the result over the background, and the selection
 * rectangle goes between the two. The constructor sets the scene bounds that SetGraphic fits
 * against.
 */
#include "Editor/Window/PreviewWindow.h"

#include "Editor/Common/SceneCache.h"
#include "src/Common/GradientCircle.h"
#include "src/Common/OcclusionCircle.h"

#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include "QelEngine/Common/Color.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Image.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Common/StringUtils.h"

#include <algorithm>

namespace {

// Only the text after the last dot counts, in any letter case: "a.b.SCENE" passes, while a path
// without a dot does not.
bool IsSceneFile(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && Qel::ToLower(path.substr(dot + 1)) == "scene";
}

// The pivot that puts the middle of the bounds on the graphic's position; the middle of the graphic
// when it has no size on an axis.
Qel::Vector2 PivotOf(const Qel::Aabb2& bounds, const Qel::Vector2& size)
{
    // Bounds from 20 to 60 on an axis where the size is 200 have their centre at 40, which gives a
    // pivot of 0.2.
    const Qel::Vector2 centre = bounds.GetCenter();
    return {size.x != 0.0f ? centre.x / size.x : 0.5f, size.y != 0.0f ? centre.y / size.y : 0.5f};
}

} // namespace

// Known to the toolkit by name; made only with the scene cache it draws from.
wxIMPLEMENT_ABSTRACT_CLASS(PreviewWindow, wxWindow);

PreviewWindow::PreviewWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                             SceneCache& scenes)
    : QelStudio::RenderWindow(parent, id, position, size, style, false), scenes(scenes)
{
    GetView().SetSceneBounds({0.0f, 0.0f, float(size.x), float(size.y)});
    CenterOnScene();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::SetGraphic(const std::string& name)
{
    // The same name is skipped only while its graphic exists: after a scene that could not be had,
    // the name is kept but the graphic is null, so asking again tries again.
    if (graphic && name == graphicName)
        return;
    graphic.reset();
    graphicName = name;

    // The content's size, truncated to whole units.
    Qel::Vector2 content;
    if (name == "GradientCircle" || name == "OcclusionCircle") {
        if (name == "GradientCircle")
            graphic = std::make_unique<GradientCircle>();
        else
            graphic = std::make_unique<OcclusionCircle>();
        content = graphic->GetSize();
    } else {
        const std::string path = Qel::FileSystem::CombinePath(GraphicsFolder, name);
        if (IsSceneFile(path)) {
            const SceneCache::Entry* entry = scenes.Get(path);
            if (!entry)
                return;
            // The pivot, scale and position set below go to this clone, so the cached scene can
            // serve other previews unchanged.
            graphic.reset(static_cast<Qel::Graphic*>(entry->scene->Clone()));
            if (!entry->bounds.IsEqual(Qel::Aabb2(), 0.001f)) {
                graphic->SetPivot(PivotOf(entry->bounds, graphic->GetSize()));
                content = entry->bounds.GetSize();
            } else {
                graphic->SetPivot({0.5f, 0.5f});
                content = graphic->GetSize();
            }
            graphic->PlayFromFrame(0);
        } else {
            auto image = std::make_unique<Qel::Image>();
            image->SetTexturePath(path);
            image->SetSize(image->GetContentBounds());
            image->SetPivot({0.5f, 0.5f});
            content = image->GetSize();
            graphic = std::move(image);
        }
    }
    const float w = float(int(content.x));
    const float h = float(int(content.y));

    const Qel::Vector2 view = GetView().GetSceneBounds().GetSize();
    // Content is shrunk but never enlarged, and both axes share the smaller scale to keep its
    // proportions. In a 100 by 100 view, content 80 wide and 400 high passes the width test and
    // gets min(1, 100 / 400) = 0.25.
    float scale = 1.0f;
    if (w > view.x)
        scale = view.x / w * WidthFit;
    if (h > view.y)
        scale = std::min(scale, view.y / h);
    graphic->SetScale({scale, scale});
    graphic->SetPosition(view * 0.5f);
    graphic->Advance(0);
}

void PreviewWindow::SetSelected(bool value)
{
    if (value == selected)
        return;
    selected = value;
    Refresh(true);
}

void PreviewWindow::Render()
{
    Qel::PlatformRenderer& renderer = Qel::RendererSubsystem::Get();
    if (!graphic) {
        QelStudio::RenderWindow::Render();
        return;
    }
    // Read once, so that the release at the end matches the acquire even if drawing were to change
    // the visibility.
    const bool shown = graphic->IsVisible();
    if (shown)
        graphic->AcquireResources();
    renderer.BeginRenderFrame();
    DrawBackground();
    if (selected) {
        const Qel::Aabb2& bounds = GetView().GetSceneBounds();
        QelStudio::DrawRect(bounds.min, bounds.max, Qel::Color(SelectionColor), true);
    }
    graphic->RenderStandalone();
    renderer.EndRenderFrame();
    if (shown)
        graphic->ReleaseResources();
}
