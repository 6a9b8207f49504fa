#pragma once
// The stars a finished level earns: 1 with both friends to bring home and enemies to convert
// left, 2 with one of the two, 3 with only secret areas or coins left, 4 with nothing left.
// Level::ComputeRating counts what is left over its objects.

struct LevelLeftovers {
    int friends = 0;
    int enemies = 0;
    int secrets = 0;
    int coins = 0;
};

int RateLevel(const LevelLeftovers& left);
