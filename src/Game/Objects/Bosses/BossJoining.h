#pragma once
// The step every beaten boss but the urchin takes when it gives in: its helper's joined banner on
// the in-game screen, the helper unlocked in the level's helper state (a helper already unlocked
// keeps its level), "LoveTap" for the fighter, the check for all the helpers, and the helper
// jingle unless the boss keeps the music it set itself.

class Level;

class BossJoining {
public:
    enum Music { PlayJingle, KeepMusic };

    static void Join(Level& level, int helperKind, Music music = PlayJingle);
};
