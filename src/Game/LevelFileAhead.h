#pragma once
// A level file's layers read ahead of the level that takes them: a level restarted after a death
// reads the same file again, and the in-game screen reads its layers, grids and graphics while it
// fades out instead of in the frame that builds the level.
//
// Reading the layers draws no random number; what the level draws for them (its scenes' random
// start) it draws as it takes them, in the order the reader gave them, at the point of its build
// where it would have read the file. A level built with the layers read ahead is the level built
// without, and the random streams go on as they would have.

#include "src/Common/LevelFileReader.h"

#include <memory>
#include <string>
#include <vector>

namespace Qel {
class Graphic;
}

class LevelFileAhead final : private LevelFileReceiver {
public:
    // Reads the layers of the file, leaving the reader at the object list. A damaged or missing
    // file is a LevelFileError, as for the level's own reading.
    explicit LevelFileAhead(const std::string& levelFile);
    ~LevelFileAhead() override;
    LevelFileAhead(const LevelFileAhead&) = delete;
    LevelFileAhead& operator=(const LevelFileAhead&) = delete;

    const std::string& GetLevelFile() const { return m_levelFile; }

    // Once: hands the receiver each layer, then starts each graphic, as the reader would have;
    // returns the main layer. The reader goes on with the object list.
    Layer& HandTo(LevelFileReceiver& receiver);
    LevelFileReader& GetReader() { return m_reader; }

private:
    void AddLayer(std::unique_ptr<Layer> layer) override;
    void StartGraphic(Qel::Graphic& graphic) override;
    std::unique_ptr<Qel::Object> MakeObject(const Qel::ClassInfo& info) override;
    void AddObject(std::unique_ptr<Qel::Object> object) override;

    std::string m_levelFile;
    LevelFileReader m_reader;
    std::vector<std::unique_ptr<Layer>> m_layers;
    // The graphics to start, in the layers' keeping.
    std::vector<Qel::Graphic*> m_graphics;
    Layer* m_main = nullptr;
};
