/*
 * Plays a video file as a graphic, driven by an Action property whose keys trigger Play, Pause and
 * Stop. Play creates the movie texture, which Update advances and which Render or
 * SubmitToRenderList draws. The texture exists only between a successful Play and a Stop, so the
 * other methods must cope with null. The content bounds are worked out separately and cached by
 * path, because they can be asked for before anything plays.
 */
#include "QelEngine/Common/Movie.h"

#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Platforms/Win32/Win32MovieTexture.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"
#include "QelEngine/PyraSources/Common/RenderList.h"

namespace Qel {

void Movie::Register()
{
    // OnActionKey is what makes an animated key act; it calls PerformAction on the movie.
    AddAnimatableProperty<Movie, Action>("Action", &Movie::GetAction, &Movie::SetAction, &Movie::OnActionKey);
    AddProperty<Movie, std::string>("File", &Movie::GetFile, &Movie::SetFile);
    AddProperty<Movie, unsigned int>("Flags", &Movie::GetFlags, &Movie::SetFlags);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Path", "File", "Wildcard 'Video files (*.ogv)|*.ogv'")
            .Property("BitMask", "Flags", "BitNames 'Looped'")
            .Property("Enum", "Action", "Group 1 Values 'Play,Pause,Stop'")
            .Text();
    });
}

Movie::Movie() = default;

Movie::~Movie() = default;

void Movie::OnActionKey(Object* object, Animator*, int)
{
    // Objects that are not movies are ignored.
    if (Movie* movie = DynamicCast<Movie>(object))
        movie->PerformAction();
}

void Movie::PerformAction()
{
    switch (m_action) {
    case Action::Play: {
        const std::string path = ResolvePath(m_file);
        // A second Play of the same file resumes it rather than starting it again.
        if (!m_texture || m_texture->GetFileName() != path) {
            // Releasing the old texture first means that two movies are never open here at once;
            // assignment alone would build the new one before destroying the old.
            m_texture.reset();
            // Looped is read only at creation, so a Play that merely resumes keeps the setting the
            // texture was made with.
            m_texture = std::make_unique<Win32::MovieTexture>(path, (m_flags & Looped) != 0);
            // A file that fails to open leaves no texture, so a non-null m_texture was valid when
            // made and the next Play tries the file again.
            if (!m_texture->IsValid())
                m_texture.reset();
        }
        if (m_texture)
            m_texture->Resume();
        break;
    }
    case Action::Pause:
        if (m_texture)
            m_texture->Pause();
        break;
    case Action::Stop:
        // Destroying the texture is what makes a later Play start afresh, whereas after Pause it
        // resumes.
        m_texture.reset();
        break;
    default:
        break;
    }
}

void Movie::Update(int32_t timeMs)
{
    Graphic::Update(timeMs);
    // While the movie is hidden, the texture gets no updates.
    if (m_texture && IsVisible())
        m_texture->Update(timeMs);
}

void Movie::Render(const RenderState& state)
{
    // Leaving before BeginRender keeps it paired with EndRender.
    if (!m_texture || IsMasked())
        return;
    BeginRender(state);
    // As for images, Color counts twice: the state holds it already.
    RendererSubsystem::Get().DrawTexturedRect2d(m_texture.get(), Vector2(0.0f, 0.0f), GetSize(), Vector2(0.0f, 0.0f),
                                                Vector2(1.0f, 1.0f), 0.0f, Vector2(1.0f, 1.0f),
                                                Color::Modulate(GetColor(), state.color),
                                                BlendModeToDrawMode(state.blendMode));
    EndRender();
}

void Movie::SubmitToRenderList(const RenderState& state, RenderList* list)
{
    if (IsMasked() || !list)
        return;
    // Unlike Render, this also submits a movie without a texture, so the list can receive null.
    list->Add(this, state, m_texture.get(), BlendModeToDrawMode(state.blendMode), int(state.blendMode));
}

Vector2 Movie::GetContentBounds()
{
    const std::string path = ResolvePath(m_file);
    if (path.empty())
        return Graphic::GetContentBounds();
    if (path != m_boundsPath) {
        // The path is stored before the size is known, so a failed probe is remembered too: later
        // calls fall back to Graphic's bounds without opening the file again until the path
        // changes.
        m_boundsPath = path;
        m_bounds.reset();
        // A texture already open for this file supplies its size and saves a probe.
        if (m_texture && m_texture->GetFileName() == path) {
            m_bounds = Vector2(float(m_texture->GetWidth()), float(m_texture->GetHeight()));
        } else {
            // The probe lives only for this block and never becomes the playing texture.
            const Win32::MovieTexture probe(path, false, Win32::MovieTexture::Decoding::OnCaller);
            if (probe.IsValid())
                m_bounds = Vector2(float(probe.GetWidth()), float(probe.GetHeight()));
        }
    }
    return m_bounds ? *m_bounds : Graphic::GetContentBounds();
}

Texture* Movie::GetTexture()
{
    // The movie keeps ownership; the pointer ends with Stop or with a Play of another file.
    return m_texture.get();
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::Movie);
// The animator type for Action is registered as well, since Action is an animatable property.
QEL_REGISTER_CLASS(Qel::TypedAnimator<Qel::Movie::Action>);
