#pragma once
// The one-line form of a text as a property row shows it: a line break is shown as a backslash
// and "n", and a backslash as two backslashes, so that every text survives showing and applying.

#include <string>

// Line breaks as "\n", backslashes doubled.
std::string EscapeNewlines(const std::string& text);
// The reverse: "\n" becomes a line break and "\\" one backslash; a backslash before anything else,
// or at the end, stays as it is.
std::string UnescapeNewlines(const std::string& text);
