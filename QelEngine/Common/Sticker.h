#pragma once
// A note in a scene: a coloured box with a line of text, the parent's name when it has no text
// of its own. It shows in the game as well as in the tools.

#include "QelEngine/Common/Graphic.h"

#include <string>

namespace Qel {

class Sticker : public AnimableClass<Sticker, Graphic> {
public:
    static constexpr std::string_view ClassName = "Qel::Sticker";
    static void Register();

    // Light yellow, hit by its rectangle.
    Sticker();

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    // Text, or the parent's name when Text is empty.
    std::string GetShownText() const;

    void Render(const RenderState& state) override;
    // One item for itself; the children are not visited.
    void SubmitToRenderList(const RenderState& state, RenderList* list) override;

private:
    std::string m_text;
};

} // namespace Qel
