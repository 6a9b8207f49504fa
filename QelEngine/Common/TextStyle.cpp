/*
 * Keeps the settings of one rich text style and manages the bullet image among them. A path change
 * or UpdatePaths makes a new texture key and region; AcquireResources then takes a reference on
 * the texture of that key and ReleaseResources gives it up. The other settings are plain values
 * behind the registered properties.
 */
#include "QelEngine/Common/TextStyle.h"

#include "QelEngine/Common/ClassDescriptor.h"
#include "QelEngine/Common/PropertyInfo.h"
#include "QelEngine/Common/Utils.h"

#include "QelEngine/PyraSources/Common/TextureManager.h"

namespace Qel {

void TextStyle::Register()
{
    using S = TextStyle;
    // These use AddProperty, not the AddAnimatableProperty of the text leaves.
    AddProperty<S, std::string>("BulletPath", &S::GetBulletPath, &S::SetBulletPath);
    AddProperty<S, Vector2>("BulletSize", &S::GetBulletSize, &S::SetBulletSize);
    AddProperty<S, std::string>("Font", &S::GetFont, &S::SetFont);
    AddProperty<S, float>("Size", &S::GetSize, &S::SetSize);
    AddProperty<S, float>("SpaceAfter", &S::GetSpaceAfter, &S::SetSpaceAfter);
    AddProperty<S, bool>("Bold", &S::GetBold, &S::SetBold);
    AddProperty<S, bool>("Underlined", &S::GetUnderlined, &S::SetUnderlined);
    AddProperty<S, bool>("DropShadow", &S::GetDropShadow, &S::SetDropShadow);
    AddProperty<S, Color>("TextColor", &S::GetTextColor, &S::SetTextColor);
    AddProperty<S, Color>("ShadowColor", &S::GetShadowColor, &S::SetShadowColor);
    AddProperty<S, Vector2>("ShadowOffset", &S::GetShadowOffset, &S::SetShadowOffset);
    StaticClassInfo().SetMetadata([] {
        return ClassDescriptor()
            .Property("Path", "BulletPath", "Wildcard 'Image files (*.png, *.dds)|*.*;*.png;*.dds'")
            .Property("Vector2", "BulletSize")
            .Property("Font", "Font")
            .Property("Float", "Size")
            .Property("Float", "SpaceAfter")
            .Property("Bool", "Bold")
            .Property("Bool", "Underlined")
            .Property("Bool", "DropShadow")
            .Property("Color", "TextColor")
            .Property("Color", "ShadowColor")
            .Property("Vector2", "ShadowOffset")
            .Text();
    });
}

TextStyle::TextStyle() = default;

TextStyle::~TextStyle()
{
    // Covers a style destroyed between acquiring and releasing; with nothing held the pointer is
    // null.
    ReleaseTexture(m_bulletTexture);
}

void TextStyle::SetBulletPath(const std::string& path)
{
    if (path == m_bulletPath)
        return;
    m_bulletPath = path;
    ResolveBullet();
}

void TextStyle::ResolveBullet()
{
    std::string path = ResolvePath(m_bulletPath);
    // Works on a local copy, so m_bulletPath keeps its suffix for the next resolve. The key is
    // made afterwards, from the path this call leaves.
    ParseTextureRegionSuffix(path, m_bulletRegion);
    m_bulletKey = TextureManager::GetTextureKey(path);
}

void TextStyle::AcquireResources()
{
    Actor::AcquireResources();
    // An empty key means no bullet. A texture already held is kept, so a second acquire takes no
    // second reference, and a path changed meanwhile shows only after a release and a new acquire.
    if (m_bulletKey.empty() || m_bulletTexture)
        return;
    m_bulletTexture = TextureManager::Instance().GetTexture(m_bulletKey);
}

void TextStyle::ReleaseResources()
{
    // The reverse of the acquiring order: the bullet first, then the base class.
    ReleaseTexture(m_bulletTexture);
    Actor::ReleaseResources();
}

void TextStyle::UpdatePaths()
{
    ResolveBullet();
    Actor::UpdatePaths();
}

} // namespace Qel

QEL_REGISTER_CLASS(Qel::TextStyle);
