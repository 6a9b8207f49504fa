#pragma once
// A style of rich text, named by the mark-up's tags: font, size, colours, a drop shadow, a bullet
// image drawn before each run in the style, and space added below its lines. Styles are the
// children of a rich text; the first child is the base style.

#include "QelEngine/Common/Aabb2.h"
#include "QelEngine/Common/Actor.h"

#include <string>

namespace Qel {

class ManagedTexture;

class TextStyle : public RTTIClass<TextStyle, Actor> {
public:
    static constexpr std::string_view ClassName = "Qel::TextStyle";
    static void Register();

    TextStyle();
    // Gives up a bullet texture still held.
    ~TextStyle() override;

    const std::string& GetBulletPath() const { return m_bulletPath; }
    // Resolves the path against the base path: the texture key and the region of a "?" suffix.
    void SetBulletPath(const std::string& path);
    const std::string& GetFont() const { return m_font; }
    void SetFont(const std::string& font) { m_font = font; }
    const Vector2& GetBulletSize() const { return m_bulletSize; }
    void SetBulletSize(const Vector2& size) { m_bulletSize = size; }
    float GetSize() const { return m_size; }
    void SetSize(float size) { m_size = size; }
    float GetSpaceAfter() const { return m_spaceAfter; }
    void SetSpaceAfter(float space) { m_spaceAfter = space; }
    Color GetTextColor() const { return m_textColor; }
    void SetTextColor(Color color) { m_textColor = color; }
    Color GetShadowColor() const { return m_shadowColor; }
    void SetShadowColor(Color color) { m_shadowColor = color; }
    bool GetBold() const { return m_bold; }
    void SetBold(bool bold) { m_bold = bold; }
    bool GetDropShadow() const { return m_dropShadow; }
    void SetDropShadow(bool shadow) { m_dropShadow = shadow; }
    // Stored only; drawing does not use it.
    bool GetUnderlined() const { return m_underlined; }
    void SetUnderlined(bool underlined) { m_underlined = underlined; }
    const Vector2& GetShadowOffset() const { return m_shadowOffset; }
    void SetShadowOffset(const Vector2& offset) { m_shadowOffset = offset; }

    const std::string& GetBulletKey() const { return m_bulletKey; }
    const Aabb2& GetBulletRegion() const { return m_bulletRegion; }
    // Held between AcquireResources and ReleaseResources; null otherwise or without a bullet.
    ManagedTexture* GetBulletTexture() const { return m_bulletTexture; }

    void AcquireResources() override;
    void ReleaseResources() override;
    void UpdatePaths() override;

private:
    void ResolveBullet();

    std::string m_bulletPath;
    std::string m_font;
    std::string m_bulletKey;
    Aabb2 m_bulletRegion{0.0f, 0.0f, 1.0f, 1.0f};
    ManagedTexture* m_bulletTexture = nullptr;
    Vector2 m_bulletSize{0.0f, 0.0f};
    float m_size = 15.0f;
    float m_spaceAfter = 0.0f;
    Color m_textColor{0xFFFFFFFFu};
    Color m_shadowColor{0xFF000000u};
    bool m_bold = false;
    bool m_dropShadow = false;
    bool m_underlined = false;
    Vector2 m_shadowOffset{1.0f, 1.0f};
};

} // namespace Qel
