/*
 * Moves a turtle through a cycle of four states, with Update advancing them. FlyAway starts the
 * cycle from outside; after that the distance to the avatar, then m_timer, then the distance again
 * decide when the state changes. The last change hands the turtle back to the avatar's train
 * through AddDefender. Without an avatar the flight goes on, while the wait and the return stand
 * still.
 */
#include "src/Game/Objects/Creatures/Defender.h"

#include "src/Common/GameUtils.h"
#include "src/Common/GameVariables.h"
#include "src/Game/Avatar.h"
#include "src/Game/Level.h"
#include "src/Game/StateIo.h"

#include "QelEngine/Common/Graphic.h"

#include <cmath>

using Qel::Vector2;

Defender::Defender()
{
    SetMoveSpeed(g_vars.FriendRoamSpeed);
    SetRadius(0.15f);
    SetReferenceRadius(0.15f);
    SetVisualExtent(2.0f);
    m_rotationOffset = -90.0f;
    SetFriend(true);
}

void Defender::Dress(const char* sceneName)
{
    SetScene(CreateCharacter(sceneName));
    PlayAnimation("Normal");
}

void Defender::FlyAway(float /*speed*/)
{
    PlayAnimation("FlyAway");
    m_state = FlyingAway;
    // The flag stays set through flight, wait and return; Update clears it when the turtle joins
    // the ring again.
    SetCaught(true);
}

void Defender::Update(float dt)
{
    Avatar* avatar = IsInLevel() ? GetLevel()->GetAvatar() : nullptr;
    switch (m_state) {
    case InRing:
        // In the ring the train moves it.
        if (!IsInTrain())
            Creature::Update(dt);
        return;
    case FlyingAway:
        SetPosition(GetPosition() + VectorFromAngleInFloat(GetHeading()) * (FlySpeed * dt));
        if (avatar && (GetPosition() - avatar->GetPosition()).GetSquaredLength() >= HideDistance * HideDistance) {
            if (GetScene())
                GetScene()->SetVisible(false);
            m_state = Away;
            m_timer = g_vars.DefendersTimeBeforeReturn;
        }
        return;
    case Away:
        if (!avatar)
            return;
        m_timer -= dt;
        // The wait ends below zero, so a timer of exactly 0 waits one more step.
        if (!(m_timer < 0.0f)) {
            // Hidden, it travels with the avatar.
            SetPosition(avatar->GetPosition());
            return;
        }
        SetPosition(avatar->GetPosition() + VectorFromAngleInFloat(RandomRange(0.0f, 360.0f)) * ReturnDistance);
        if (GetScene())
            GetScene()->SetVisible(true);
        PlayAnimation("Normal");
        m_state = Returning;
        return;
    case Returning: {
        if (!avatar)
            return;
        Avatar& leader = *avatar;
        const Vector2 n = (leader.GetPosition() - GetPosition()).GetNormalized();
        const Vector2 side(-n.y, n.x);
        const float orbit = leader.GetOrbitRadius();
        // At 0.8 of the orbit radius the aim lies inside the reach tested below, so the turtle
        // joins the ring before it gets to the aim. With n at (1, 0) side is (0, 1); an orbit of 2
        // puts the aim 1.6 beside the avatar, while the reach is 2.15.
        const Vector2 aim = leader.GetPosition() + side * (0.8f * orbit);
        // Aiming beside the avatar swings it into the orbit; on the aim itself it holds still.
        const Vector2 v = (aim - GetPosition()).GetNormalized() * ReturnSpeed;
        SetPosition(GetPosition() + v * dt);
        if (v.GetSquaredLength() > 0.0f)
            SetHeading(AngleFromVector(v));
        const float reach = orbit + GetRadius();
        if ((leader.GetPosition() - GetPosition()).GetSquaredLength() < reach * reach) {
            m_state = InRing;
            SetCaught(false);
            leader.GetTrain().AddDefender(this, v);
        }
        return;
    }
    default:
        return;
    }
}

void Defender::Fields(StateIo& io)
{
    io.Field(m_state);
    // Update does nothing in any other state, so a turtle loaded with one would stay stuck.
    io.Require(m_state >= InRing && m_state <= Returning, "a defender in state %d", m_state);
    io.Field(m_timer);
    io.Require(std::isfinite(m_timer), "a defender waiting %g s", double(m_timer));
}

void Defender::StateLoaded()
{
    Creature::StateLoaded();
    Qel::Graphic* scene = GetScene();
    if (!scene)
        return;
    // Visibility and animation are not among the fields above, so both are rebuilt from the state.
    scene->SetVisible(m_state != Away);
    if (m_state == FlyingAway)
        PlayAnimation("FlyAway");
    else if (m_state == Returning)
        PlayAnimation("Normal");
}

Defender1::Defender1()
{
    Dress("Turtle1");
}

Defender2::Defender2()
{
    Dress("Turtle2");
}

Defender3::Defender3()
{
    Dress("Turtle3");
}

Defender4::Defender4()
{
    Dress("Turtle4");
}

Defender5::Defender5()
{
    Dress("Turtle5");
}

QEL_REGISTER_CLASS(Defender);
QEL_REGISTER_CLASS(Defender1);
QEL_REGISTER_CLASS(Defender2);
QEL_REGISTER_CLASS(Defender3);
QEL_REGISTER_CLASS(Defender4);
QEL_REGISTER_CLASS(Defender5);
