#include "Editor/Common/Crusher.h"

namespace {
constexpr int32_t kNewCrusherVisual = 2;
} // namespace

void Crusher::Register()
{
    CrusherKeys::Declare<Crusher>();
}

Crusher::Crusher()
    : m_visualKind(CrusherKeys::Visual), m_enabled(CrusherKeys::Enabled), m_horizontal(CrusherKeys::Horizontal),
      m_initiallyClosed(CrusherKeys::InitiallyClosed), m_distance(CrusherKeys::Distance),
      m_initialDelay(CrusherKeys::InitialDelay), m_forwardDelay(CrusherKeys::ForwardDelay),
      m_backDelay(CrusherKeys::BackDelay), m_forwardSpeed(CrusherKeys::ForwardSpeed),
      m_backwardSpeed(CrusherKeys::BackwardSpeed), m_soundPreset(CrusherKeys::SoundPreset)
{
    UsePlaceholderVisual();
}

void Crusher::InitNewObject()
{
    SetVisualKind(CrusherVisual{kNewCrusherVisual});
}

QEL_REGISTER_CLASS(Crusher);
