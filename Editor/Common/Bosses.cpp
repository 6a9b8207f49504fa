/*
 * Registers the boss classes whose code is in the header and declares each one placeable, with a
 * different number for each.
 */
#include "Editor/Common/Bosses.h"

#include "src/Common/PlaceableClasses.h"

QEL_REGISTER_CLASS(BossDefenders);
PELAMIRA_PLACEABLE_CLASS(BossDefenders, 270);
QEL_REGISTER_CLASS(BossFreezer);
PELAMIRA_PLACEABLE_CLASS(BossFreezer, 260);
QEL_REGISTER_CLASS(BossSeahorse);
PELAMIRA_PLACEABLE_CLASS(BossSeahorse, 230);
QEL_REGISTER_CLASS(BossSonar);
PELAMIRA_PLACEABLE_CLASS(BossSonar, 280);
QEL_REGISTER_CLASS(BossStealth);
PELAMIRA_PLACEABLE_CLASS(BossStealth, 250);
