#include "Editor/Common/Bosses.h"

QEL_REGISTER_CLASS(BossDefenders);
QEL_REGISTER_CLASS(BossFreezer);
QEL_REGISTER_CLASS(BossSeahorse);
QEL_REGISTER_CLASS(BossSonar);
QEL_REGISTER_CLASS(BossStealth);
