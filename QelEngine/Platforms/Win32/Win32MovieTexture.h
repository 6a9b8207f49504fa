#pragma once
// The movie texture of this platform: an Ogg Theora file (".ogv", and beside it an optional
// "_alpha" companion whose luma is the alpha channel) decoded and converted to ARGB, then written
// into a device texture of the picture's size whenever a new frame is due.
//
// By default the frames are decoded and converted ahead on a thread of their own, a few frames in
// advance, so that a frame of the game never waits for the decoder: when the game runs ahead of
// the decoder the movie shows the newest frame ready and catches up in the next frames. Decoding
// on the caller's thread instead follows the movie clock exactly, at the cost of the caller's time.

#include "QelEngine/Common/MovieTexture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Qel::Win32 {

class PlainTexture;

class MovieTexture : public Qel::MovieTexture {
public:
    enum class Decoding { Ahead, OnCaller };

    // Opens the movie and its alpha companion and decodes the first frame; an unplayable movie
    // (wrong extension, missing or damaged file, no frame to show, a companion of another size or
    // without a frame for the first) stays invalid and says why in the log.
    MovieTexture(const std::string& fileName, bool looped, Decoding decoding = Decoding::Ahead);
    // Stops the decoding thread.
    ~MovieTexture() override;

    Host::Gpu::Texture* GetDeviceTexture() override;
    bool IsValid() const override { return m_valid; }
    void Update(int32_t milliseconds) override;
    void Pause() override { m_paused = true; }
    void Stop() override { m_finished = true; }
    void Resume() override { m_paused = false; }
    bool IsPaused() const override { return m_paused; }
    bool IsFinished() const override { return m_finished; }
    std::string GetFileName() const override { return m_fileName; }

    // The movie clock: the time of the current pass and the end time of the frame shown.
    int32_t GetCurrentTime() const { return m_currentTime; }
    int32_t GetNextFrameTime() const { return m_nextFrameTime; }
    // Frames converted into the device texture so far.
    int GetFramesUploaded() const { return m_framesUploaded; }
    // Ahead only: waits until the decoding thread has that many frames ready (at most its queue's
    // length) or has reached the end. For tests and measurements; a game frame never waits.
    void WaitForDecoder(size_t frames = SIZE_MAX);

    // The path of the alpha companion: "Movies/Intro.ogv" gives "Movies/Intro_alpha.ogv".
    static std::string GetAlphaFileName(const std::string& fileName);

private:
    class Source;
    class DecodeThread;
    struct Frame;

    void UpdateOnCaller();
    void UpdateAhead();
    void Upload(const uint32_t* pixels);
    void ReportDecodeError();

    std::string m_fileName;
    bool m_looped;
    Decoding m_decoding;
    bool m_valid = false;
    bool m_paused = false;
    bool m_finished = false;
    bool m_errorReported = false;
    int32_t m_pass = 0;
    int32_t m_nextFrameTime = 0;
    int32_t m_currentTime = 0;
    int m_framesUploaded = 0;
    std::unique_ptr<Source> m_source;
    std::unique_ptr<DecodeThread> m_thread;
    std::unique_ptr<PlainTexture> m_texture;
    std::unique_ptr<uint32_t[]> m_pixels;
};

} // namespace Qel::Win32
