#include "Editor/Common/Light.h"

void Light::Register()
{
    LightKeys::Declare<Light>();
}

Light::Light()
    : m_enabled(LightKeys::Enabled), m_color(LightKeys::Color), m_radius(LightKeys::Radius),
      m_enableTime(LightKeys::EnableTime)
{
    UsePlaceholderVisual();
}

QEL_REGISTER_CLASS(Light);
