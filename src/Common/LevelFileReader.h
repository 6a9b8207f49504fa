#pragma once
// Reads a level file (".vql"), the form LevelFileWriter writes: the scene whose children hold each
// layer's graphics, the list of layer records (each followed by its tile-grid block), then the list
// of game objects. The game and the editor read the same files through it and differ only in what
// they make of them (LevelFileReceiver): the game keeps its layers as children of the level, gives
// its scenes a random start and makes its own game objects; the editor does the same with its own.
//
// Reading comes in two steps, the layers with their graphics first and the objects then, so that a
// caller can build what the objects need in between or leave the objects out.
//
// A damaged file (a syntax error, a record, field or class that has no place where it stands, a
// bad tile-grid block, fewer graphics scenes than layers, no main layer) is a LevelFileError
// whose message names the file and the line; nothing of the reader's is left to clean up, and
// what the receiver was given before stays the receiver's. The game ends with that message; the
// editor shows it and keeps the level it had.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Qel {
class ClassInfo;
class FileStream;
class Graphic;
class ITextArchive;
class Object;
class Scene;
class Stream;
} // namespace Qel

class Layer;

class LevelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a caller of LevelFileReader makes of the level it reads.
class LevelFileReceiver {
public:
    virtual ~LevelFileReceiver() = default;

    // A new layer, in file order, before it reads its record: the receiver owns it from here on
    // and keeps it until the reading is over. Its graphics come once every record is read.
    virtual void AddLayer(std::unique_ptr<Layer> layer) = 0;
    // A graphic of a layer once it is in place: position in game units, base path "", sources
    // loaded, playing from frame 0.
    virtual void StartGraphic(Qel::Graphic& graphic) { (void)graphic; }
    // Whether a child of a layer's graphics that is no graphic is damage; the game keeps such
    // children as they are.
    virtual bool RefusesNonGraphics() const { return false; }
    // A new object for an item of the object list, of the class named there (registered and
    // concrete); null when objects of that class have no place in a level, which is damage. The
    // object need not be of that very class, only one that reads its fields.
    virtual std::unique_ptr<Qel::Object> MakeObject(const Qel::ClassInfo& info) = 0;
    // A warning about an object just made, before it reads its fields; empty for none. The
    // reader traces it with the file and the line of the object.
    virtual std::string ObjectWarning(const Qel::Object& object)
    {
        (void)object;
        return {};
    }
    // An object of the list once it has read its fields, in file order.
    virtual void AddObject(std::unique_ptr<Qel::Object> object) = 0;
};

class LevelFileReader {
public:
    // Opens the file through the bundle system; a file that does not exist is a LevelFileError.
    explicit LevelFileReader(const std::string& path);
    // Reads from a stream that the caller keeps while the reader lives; name stands for the file
    // in messages.
    LevelFileReader(Qel::Stream& stream, const std::string& name);
    ~LevelFileReader();
    LevelFileReader(const LevelFileReader&) = delete;
    LevelFileReader& operator=(const LevelFileReader&) = delete;

    // Reads the graphics scene and the layer records and moves each layer's graphics into its
    // "LevelGraphics" scene, their positions turned from the file's pixels into game units; their
    // scales are the file's. Returns the main layer: the last one whose record says Main.
    Layer& ReadLayers(LevelFileReceiver& receiver);
    // Then the object list, each item made by the receiver and read into it.
    void ReadObjects(LevelFileReceiver& receiver);
    // Or the object list without making its objects: how many hold a text that is not empty in
    // the field of that name. Their other fields are passed over unread.
    size_t CountObjectsWithText(std::string_view field);

    // One layer record at the stream's position (and the tile-grid block behind it when the
    // record has one) into a layer, leaving the stream behind them; fileName stands for the
    // file in messages. Damage is a LevelFileError.
    static void ReadLayer(Layer& layer, Qel::Stream& stream, const std::string& fileName);

private:
    [[noreturn]] void Fail(const std::string& message);
    // Makes the layer i's graphics out of the graphics scene's child i.
    void PlaceGraphics(Layer& layer, size_t i, LevelFileReceiver& receiver);

    std::unique_ptr<Qel::FileStream> m_file;
    Qel::Stream& m_stream;
    std::string m_name;
    std::unique_ptr<Qel::ITextArchive> m_archive;
    // The graphics scene until each layer has taken its child.
    std::unique_ptr<Qel::Scene> m_graphics;
    std::vector<Layer*> m_layers;
};
