#pragma once
// A graphic that shows a movie over its rectangle. "Action" keys on the parent's timeline play,
// pause and stop it; setting the properties alone does nothing.

#include "QelEngine/Common/Animator.h"
#include "QelEngine/Common/Graphic.h"

#include <memory>
#include <optional>
#include <string>

namespace Qel {

namespace Win32 { class MovieTexture; }

class Movie : public AnimableClass<Movie, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::Movie";
    static void Register();

    enum class Action : int32_t { Play = 0, Pause = 1, Stop = 2 };
    enum FlagBits : uint32_t { Looped = 1 };

    Movie();
    // Deletes the movie texture.
    ~Movie() override;

    Action GetAction() const { return m_action; }
    void SetAction(Action action) { m_action = action; }
    const std::string& GetFile() const { return m_file; }
    void SetFile(const std::string& file) { m_file = file; }
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }

    // The key callback of "Action": Play starts (or resumes) the File, Pause holds it, Stop
    // deletes it.
    void PerformAction();
    static void OnActionKey(Object* object, Animator* animator, int keyIndex);

    Win32::MovieTexture* GetMovieTexture() const { return m_texture.get(); }

    // The graphic's update, then the movie's clock while the movie is visible.
    void Update(int32_t timeMs) override;
    void Render(const RenderState& state) override;
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;
    // The movie's picture size, or the graphic's answer when it cannot be opened. The file's headers
    // are read once for each file the movie names, not at every call.
    Vector2 GetContentBounds() override;
    Texture* GetTexture() override;

private:
    uint32_t m_flags = 0;
    std::string m_file;
    Action m_action = Action::Play;
    std::unique_ptr<Win32::MovieTexture> m_texture;
    // The picture size of the file at m_boundsPath; none when it cannot be played.
    std::string m_boundsPath;
    std::optional<Vector2> m_bounds;
};

QEL_ANIMATOR_TYPE_NAME(Movie::Action, "Qel::Movie::Action");

} // namespace Qel
