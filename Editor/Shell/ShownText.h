#pragma once
// Text for the user's eyes from bytes the editor does not choose: a file's name or what a reader
// said of a file's contents. Every byte shows: a byte that is not part of valid UTF-8 and a control
// character (but line breaks and tabs) become U+FFFD, where the toolkit would show nothing of the
// whole text, or end it at a zero byte.

#include <wx/string.h>

#include <string>

wxString ShownText(const std::string& bytes);
