#pragma once
// The registry of loaded fonts, a platform subsystem of the rendering layer. Fonts load on demand
// by name from the folder "Fonts/"; a font that cannot be had falls back to the font "Default",
// and last to the built-in font "<systemfont>" compiled into the program.

#include "QelEngine/PyraSources/Common/PyraCommon.h"

#include "QelEngine/Common/Vector2.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace Qel {

class Font;

class FontSystem {
public:
    static constexpr const char* SystemFontName = "<systemfont>";

    FontSystem();
    ~FontSystem();
    FontSystem(const FontSystem&) = delete;
    FontSystem& operator=(const FontSystem&) = delete;

    // Builds the built-in font from the data compiled into the program, keeps it under
    // "<systemfont>" and sets the font folder to "Fonts/". Called once by the application.
    void LoadSystemFont();
    // The font of the name (case does not matter), loaded on first request; null when its file or
    // its image is missing (nothing is kept then, so the next request looks again).
    Font* LoadFont(const std::string& name);
    // Loads the font of the name now, when the current font system can make one (a renderer with
    // its device ready): texts call it as their font is set, when their screen is made, so that
    // the first frame drawing them does not load it. Nothing otherwise; the draw looks again.
    static void LoadAhead(const std::string& name);
    bool IsLoaded(const std::string& name) const { return m_fonts.count(ToLowerName(name)) != 0; }
    // LoadFont of a non-empty name, else the default font. Never fails.
    Font& GetFont(const std::string& name);
    // The font "Default", else the built-in font; without a built-in font a fatal error.
    Font& GetDefaultFont();
    // With the given font, or the default font for null.
    Vector2 MeasureText(std::u16string_view text, const Font* font, float size);
    float GetWrappedTextHeight(std::u16string_view text, float width, const Font* font, float size);
    // Deletes every font, the built-in one included.
    void UnloadAll();

    const std::string& GetFontFolder() const { return m_fontFolder; }

private:
    static std::string ToLowerName(const std::string& name);

    std::string m_fontFolder;
    std::map<std::string, std::unique_ptr<Font>> m_fonts;
    Font* m_defaultFont = nullptr;
    Font* m_systemFont = nullptr;
    // Names already reported for a missing image, so a text drawn every frame warns once.
    std::set<std::string> m_reported;
};

// Holds the font system the renderer and the text graphics draw with.
class FontSubsystem : public SubsystemBase<FontSystem> {
public:
    FontSystem* CreateInstance() override;
};

namespace Detail {
// The built-in font's text and PNG image, generated at build time.
extern const unsigned char SystemFontText[];
extern const unsigned long SystemFontTextSize;
extern const unsigned char SystemFontImage[];
extern const unsigned long SystemFontImageSize;
} // namespace Detail

} // namespace Qel
