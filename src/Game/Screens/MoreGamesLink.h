#pragma once
// The menu's link to more games: the data may carry "MoreGamesURL.txt", whose first line is a web
// address that the desktop opens in the browser.

#include <string>

namespace MoreGamesLink {

inline constexpr const char* kFile = "MoreGamesURL.txt";

// Whether the data carries the file.
bool IsOffered();
// The file's first line without surrounding blanks; empty without the file.
std::string ReadAddress();
// Hands the address to the desktop's opener, which takes web addresses only. False when there is
// nothing to open or the opener refused it.
bool Open();

} // namespace MoreGamesLink
