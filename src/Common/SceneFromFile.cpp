#include "src/Common/SceneFromFile.h"

#include "src/Common/GameUtils.h"
#include "src/Common/SceneIgnoresParentColor.h"

namespace {

// The direct child of that name becomes a scene that ignores its parent's colour; nothing when
// there is no such child.
void KeepOwnColors(Qel::Actor& parent, const std::string& name)
{
    if (Qel::Actor* child = parent.FindChild(name, false))
        ReplaceActor(child, new SceneIgnoresParentColor, true);
}

} // namespace

SceneFromFile::SceneFromFile(const std::string& path)
{
    Qel::LoadActorInto(*this, path);
    ReplaceAudioWithPositionalAudio(*this);
    if (Qel::Actor* avatar = FindChild("Avatar", false))
        KeepOwnColors(*avatar, "Eyes");
    KeepOwnColors(*this, "Coin");
    KeepOwnColors(*this, "Exit");
}
