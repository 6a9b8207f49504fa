/*
 * Keeps every loaded font in one map under its lower-case name and hands out plain pointers and
 * references into it. GetFont tries LoadFont and falls back to GetDefaultFont, which remembers its
 * choice; the measuring calls take the same fallback for a null font. LoadSystemFont has to run
 * first, since it supplies both the font folder and the last fallback.
 */
#include "QelEngine/PyraSources/Common/FontSystem.h"

#include "QelEngine/PyraSources/Common/Font.h"
#include "QelEngine/PyraSources/Common/PlainTexture.h"
#include "QelEngine/PyraSources/Common/PlatformRenderer.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/Utils.h"

namespace Qel {

FontSystem::FontSystem() = default;

// Defined here, where Font is a complete type: the header only declares it, and deleting the map's
// unique_ptrs needs the full class.
FontSystem::~FontSystem() = default;

void FontSystem::LoadSystemFont()
{
    MemoryStream text(Detail::SystemFontText, static_cast<int32_t>(Detail::SystemFontTextSize), 0);
    MemoryStream image(Detail::SystemFontImage, static_cast<int32_t>(Detail::SystemFontImageSize), 0);
    auto font = std::make_unique<Font>(text, image, SystemFontName);
    // The map owns the font; this pointer is only a shortcut to it and is taken before the move
    // empties the unique_ptr.
    m_systemFont = font.get();
    m_fonts[SystemFontName] = std::move(font);
    m_fontFolder = "Fonts/";
}

std::string FontSystem::ToLowerName(const std::string& name)
{
    return ToLower(name);
}

void FontSystem::LoadAhead(const std::string& name)
{
    // GetIfExists keeps this call from creating either subsystem as a side effect.
    FontSystem* fonts = FontSubsystem::GetIfExists();
    PlatformRenderer* renderer = RendererSubsystem::GetIfExists();
    if (name.empty() || !fonts || !renderer || !renderer->IsDeviceReady())
        return;
    fonts->LoadFont(name);
}

Font* FontSystem::LoadFont(const std::string& name)
{
    const std::string key = ToLowerName(name);
    const auto found = m_fonts.find(key);
    if (found != m_fonts.end())
        return found->second.get();
    // One separator between folder and name, whether or not the folder ends in one.
    const bool separated = m_fontFolder.empty() || m_fontFolder.back() == '/';
    // The path keeps the caller's spelling while the key is lower case: "Title" is looked up as
    // "title" but read from "Fonts/Title.fnt".
    const std::string path = m_fontFolder + (separated ? "" : "/") + name;
    if (!FileExists(path + ".fnt"))
        return nullptr;
    std::string image;
    if (!FindImageFile(path, image)) {
        // insert tells whether the key was new, so repeated requests look for the files again but
        // warn once.
        if (m_reported.insert(key).second)
            Warning("Font '" + name + "' has no image beside " + path + ".fnt; it is not used\n");
        return nullptr;
    }
    auto font = std::make_unique<Font>(path);
    Font* loaded = font.get();
    m_fonts[key] = std::move(font);
    return loaded;
}

Font& FontSystem::GetFont(const std::string& name)
{
    if (!name.empty())
        if (Font* font = LoadFont(name))
            return *font;
    return GetDefaultFont();
}

Font& FontSystem::GetDefaultFont()
{
    if (m_defaultFont)
        return *m_defaultFont;
    // The result is cached even when it is the built-in font, so a "Default" font that appears
    // later is not picked up until UnloadAll clears the choice.
    m_defaultFont = LoadFont("Default");
    if (!m_defaultFont)
        m_defaultFont = m_systemFont;
    QEL_ASSERT_MSG(m_defaultFont, "There is no built-in font");
    return *m_defaultFont;
}

Vector2 FontSystem::MeasureText(std::u16string_view text, const Font* font, float size)
{
    return (font ? *font : GetDefaultFont()).MeasureText(text, size);
}

float FontSystem::GetWrappedTextHeight(std::u16string_view text, float width, const Font* font, float size)
{
    return (font ? *font : GetDefaultFont()).GetWrappedTextHeight(text, width, size, 0.0f);
}

void FontSystem::UnloadAll()
{
    // Both pointers refer to fonts in the map and must be cleared with it. Pointers and references
    // handed out earlier are dangling from here on.
    m_fonts.clear();
    m_defaultFont = nullptr;
    m_systemFont = nullptr;
}

FontSystem* FontSubsystem::CreateInstance()
{
    return new FontSystem;
}

} // namespace Qel
