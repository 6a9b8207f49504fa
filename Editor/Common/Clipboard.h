#pragma once
// The editor's clipboard: copies of game objects and level graphics in a word archive that never
// leaves the program. Two sections follow each other, the objects and then the graphics, each
// closed by an end marker of its own, so an empty section is no words at all.

#include "Editor/Common/GameObject.h"

#include "QelEngine/Common/Graphic.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Qel {
class MemoryStream;
class Stream;
} // namespace Qel

struct ClipboardContent {
    std::vector<std::unique_ptr<GameObject>> objects;
    std::vector<std::unique_ptr<Qel::Graphic>> graphics;
};

// The clipboard's words for the objects (in the level's order) and the graphics (in the order they
// were selected, each with its whole tree); null when there is nothing to copy.
std::unique_ptr<Qel::MemoryStream> WriteClipboard(std::span<const GameObject* const> objects,
                                                  std::span<const Qel::Graphic* const> graphics);
// Reads the clipboard from the stream's position. Damaged words, a class that is not registered,
// an object that is no game object, a graphic that is no graphic or a float that is no finite
// number are refused: false, with the reason, and nothing read is kept.
bool ReadClipboard(Qel::Stream& stream, ClipboardContent& content, std::string& error);
