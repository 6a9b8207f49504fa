#include "QelEngine/Platforms/Win32/Win32MovieTexture.h"

#include "QelEngine/Common/BundleSystem.h"
#include "QelEngine/Common/FileStream.h"
#include "QelEngine/Common/FileSystem.h"
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/StringUtils.h"
#include "QelEngine/Common/TheoraDecoder.h"
#include "QelEngine/Platforms/Win32/Win32Thread.h"
#include "QelEngine/PyraSources/Common/MemoryTexture.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32DX8Renderer.h"
#include "QelEngine/PyraSources/Platforms/Win32/Win32PlainTexture.h"

#include "Host/Os/Mutex.h"

#include <atomic>
#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <vector>

namespace Qel::Win32 {

namespace {

constexpr int32_t ReadMode = ModeRead | ModeShareRead;
// Frames decoded ahead: fewer for very large pictures.
constexpr size_t FramesAhead = 4;
constexpr size_t FramesAheadLarge = 2;
constexpr size_t LargeFrameBytes = size_t(8) << 20;
constexpr int IdleWaitMs = 100;

// Opens a movie file for reading; null when it is missing or cannot be opened.
std::unique_ptr<FileStream> OpenMovieFile(const std::string& path)
{
    BundleSystem& bundles = BundleSystem::Instance();
    if (!bundles.Exists(path, 1))
        return nullptr;
    // The stream's own open is fatal on failure: try the file first.
    FileHandle* handle = bundles.OpenFile(path, ReadMode);
    if (!handle)
        return nullptr;
    bundles.CloseFile(handle);
    return std::make_unique<FileStream>(path, ReadMode);
}

int32_t ToMilliseconds(double seconds)
{
    const double ms = seconds * 1000.0;
    // A frame without a known time counts as shown from the start.
    if (!(ms >= 0.0))
        return 0;
    return ms >= double(INT32_MAX) ? INT32_MAX : int32_t(ms);
}

} // namespace

// The decoding side: the files, their decoders and the passes of a looped movie. Used by one
// thread at a time: the caller's, or the decoding thread's once that runs.
class MovieTexture::Source {
public:
    Source(std::string fileName, bool looped) : m_fileName(std::move(fileName)), m_looped(looped) {}

    // Opens the movie (and its companion when there is one); false with the reason.
    bool Open(std::string& error)
    {
        m_mainStream = OpenMovieFile(m_fileName);
        if (!m_mainStream) {
            error = "the file can't be opened";
            return false;
        }
        m_alphaStream = OpenMovieFile(GetAlphaFileName(m_fileName));
        Rewind();
        if (m_alpha && (m_alpha->GetFrameWidth() != Width() || m_alpha->GetFrameHeight() != Height())) {
            error = m_alpha->HasVideo() ? "its alpha movie has another picture size"
                                        : "its alpha movie has no video: " + m_alpha->GetError();
            return false;
        }
        if (!m_main->HasVideo()) {
            error = m_main->GetError();
            return false;
        }
        if (!m_main->IsSubsampled420() || (m_alpha && !m_alpha->IsSubsampled420())) {
            error = "its frames are not 4:2:0";
            return false;
        }
        return true;
    }

    int Width() const { return m_main->GetFrameWidth(); }
    int Height() const { return m_main->GetFrameHeight(); }

    // The next frame, going on with the next pass at the end of a looped movie. False when the
    // movie ends: at its end, on damaged data, or when a pass of a looped movie has no frame.
    bool Decode(int32_t& timeMs, int32_t& pass)
    {
        for (;;) {
            if (m_main->DecodeNextFrame()) {
                if (m_alpha)
                    m_alpha->DecodeNextFrame();
                ++m_passFrames;
                timeMs = ToMilliseconds(m_main->GetFrameTime());
                pass = m_pass;
                return true;
            }
            // The first damage is kept for the log; later passes of a looped movie repeat it.
            if (!m_main->GetError().empty() && !m_damaged.load(std::memory_order_relaxed)) {
                m_error = m_main->GetError();
                m_damaged.store(true, std::memory_order_release);
            }
            // Starting again a movie that showed nothing would go round for ever.
            if (!m_looped || m_passFrames == 0 || !Rewind())
                return false;
            ++m_pass;
            m_passFrames = 0;
        }
    }

    // The frame last decoded, as ARGB pixels.
    void Convert(uint32_t* pixels) const
    {
        auto* out = reinterpret_cast<uint8_t*>(pixels);
        if (m_alpha)
            ConvertYCbCrToArgbWithAlpha(m_main->GetFrame(), m_alpha->GetFrame(), out, Width() * 4);
        else
            ConvertYCbCrToArgb(m_main->GetFrame(), out, Width() * 4);
    }

    // The damage met while decoding, once a pass has ended; empty when there was none. Safe to
    // ask from the thread that owns the texture while the decoding thread runs.
    std::string GetError() const
    {
        return m_damaged.load(std::memory_order_acquire) ? m_error : std::string();
    }

private:
    // Back to the start of the file(s), with new decoders.
    bool Rewind()
    {
        m_mainStream->Seek(0, Stream::FromStart);
        m_main = std::make_unique<TheoraDecoder>(*m_mainStream);
        if (m_alphaStream) {
            m_alphaStream->Seek(0, Stream::FromStart);
            m_alpha = std::make_unique<TheoraDecoder>(*m_alphaStream);
        }
        return m_main->HasVideo();
    }

    std::string m_fileName;
    bool m_looped;
    std::unique_ptr<FileStream> m_mainStream;
    std::unique_ptr<FileStream> m_alphaStream;
    std::unique_ptr<TheoraDecoder> m_main;
    std::unique_ptr<TheoraDecoder> m_alpha;
    int32_t m_pass = 0;
    int32_t m_passFrames = 0;
    std::string m_error;
    std::atomic<bool> m_damaged{false};
};

struct MovieTexture::Frame {
    int32_t time = 0;
    int32_t pass = 0;
    std::unique_ptr<uint32_t[]> pixels;
};

// Decodes and converts frames ahead of the movie clock into a short queue.
class MovieTexture::DecodeThread : public Thread {
public:
    DecodeThread(Source& source, size_t depth) : m_source(source), m_depth(depth) {}
    ~DecodeThread() override { Stop(); }

    void Stop()
    {
        RequestStop();
        m_room.Set();
        if (IsCreated())
            Wait();
    }

    int Run() override
    {
        const size_t pixelCount = size_t(m_source.Width()) * size_t(m_source.Height());
        while (!IsStopRequested()) {
            std::unique_ptr<Frame> frame;
            {
                LockGuard guard(m_queueLock);
                if (m_ready.size() >= m_depth) {
                    m_room.Reset();
                } else if (!m_free.empty()) {
                    frame = std::move(m_free.back());
                    m_free.pop_back();
                } else {
                    frame = std::make_unique<Frame>();
                    frame->pixels = std::make_unique<uint32_t[]>(pixelCount);
                }
            }
            if (!frame) {
                m_room.WaitMs(IdleWaitMs);
                continue;
            }
            const bool decoded = m_source.Decode(frame->time, frame->pass);
            if (decoded)
                m_source.Convert(frame->pixels.get());
            LockGuard guard(m_queueLock);
            if (!decoded) {
                m_ended = true;
                m_progress.Set();
                break;
            }
            m_ready.push_back(std::move(frame));
            m_progress.Set();
        }
        return 0;
    }

    // The oldest frame ready, or null; ended tells whether the movie has no more.
    std::unique_ptr<Frame> Take(bool& ended)
    {
        LockGuard guard(m_queueLock);
        ended = m_ended && m_ready.empty();
        if (m_ready.empty())
            return nullptr;
        std::unique_ptr<Frame> frame = std::move(m_ready.front());
        m_ready.pop_front();
        m_room.Set();
        return frame;
    }

    void GiveBack(std::unique_ptr<Frame> frame)
    {
        LockGuard guard(m_queueLock);
        m_free.push_back(std::move(frame));
    }

    void WaitUntilReady(size_t frames)
    {
        frames = std::min(frames, m_depth);
        for (;;) {
            {
                LockGuard guard(m_queueLock);
                if (m_ended || m_ready.size() >= frames)
                    return;
                m_progress.Reset();
            }
            m_progress.WaitMs(IdleWaitMs);
        }
    }

private:
    Source& m_source;
    size_t m_depth;
    CriticalSection m_queueLock;
    std::deque<std::unique_ptr<Frame>> m_ready;
    std::vector<std::unique_ptr<Frame>> m_free;
    bool m_ended = false;
    // Set when the queue has room (or a stop is asked), and when a frame or the end was queued.
    Host::Os::Signal m_room;
    Host::Os::Signal m_progress;
};

std::string MovieTexture::GetAlphaFileName(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName + "_alpha";
    return fileName.substr(0, dot) + "_alpha." + fileName.substr(dot + 1);
}

MovieTexture::MovieTexture(const std::string& fileName, bool looped, Decoding decoding)
    : m_fileName(fileName), m_looped(looped), m_decoding(decoding)
{
    if (!IsFormatSupported(FormatRGBA8))
        QEL_PANIC("Sorry, but your video card doesn't support required texture format");
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || fileName.compare(dot + 1, std::string::npos, "ogv") != 0) {
        Error(Sprintf("Movie file \"%s\" is not an .ogv file\n", ShownInMessage(fileName).c_str()));
        return;
    }
    auto source = std::make_unique<Source>(fileName, looped);
    std::string error;
    if (!source->Open(error)) {
        Error(Sprintf("Movie file \"%s\" can't be played: %s\n", ShownInMessage(fileName).c_str(), error.c_str()));
        return;
    }
    m_source = std::move(source);
    m_valid = true;
    width = m_source->Width();
    height = m_source->Height();
    format = FormatRGBA8;

    const MemoryTexture blank(width, height, FormatRGBA8, 1.0f, 1.0f, 1);
    m_texture = std::make_unique<PlainTexture>();
    m_texture->Create(blank, 0);
    allocatedWidth = m_texture->GetAllocatedWidth();
    allocatedHeight = m_texture->GetAllocatedHeight();

    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    if (m_decoding == Decoding::Ahead) {
        m_thread = std::make_unique<DecodeThread>(*m_source, frameBytes > LargeFrameBytes ? FramesAheadLarge : FramesAhead);
        m_thread->Create();
    } else {
        m_pixels = std::make_unique<uint32_t[]>(size_t(width) * size_t(height));
    }
}

MovieTexture::~MovieTexture()
{
    // The thread reads the source: it goes first.
    m_thread.reset();
}

Host::Gpu::Texture* MovieTexture::GetDeviceTexture()
{
    return m_texture ? m_texture->GetDeviceTexture() : nullptr;
}

void MovieTexture::Update(int32_t milliseconds)
{
    if (!m_valid || m_paused || m_finished)
        return;
    m_currentTime += milliseconds;
    if (m_currentTime < m_nextFrameTime)
        return;
    if (m_decoding == Decoding::Ahead)
        UpdateAhead();
    else
        UpdateOnCaller();
}

void MovieTexture::UpdateOnCaller()
{
    bool decoded = false;
    for (;;) {
        int32_t time = 0, pass = 0;
        if (!m_source->Decode(time, pass)) {
            m_finished = true;
            ReportDecodeError();
            break;
        }
        decoded = true;
        if (pass != m_pass) {
            // A new pass of a looped movie starts its clock again.
            m_pass = pass;
            m_currentTime = 0;
            ReportDecodeError();
        }
        m_nextFrameTime = time;
        // Frames the clock has passed are decoded but not shown.
        if (!(m_nextFrameTime < m_currentTime))
            break;
    }
    m_hasFrame = m_hasFrame || decoded;
    if (!m_hasFrame)
        return;
    m_source->Convert(m_pixels.get());
    Upload(m_pixels.get());
}

void MovieTexture::UpdateAhead()
{
    std::unique_ptr<Frame> shown;
    for (;;) {
        bool ended = false;
        std::unique_ptr<Frame> frame = m_thread->Take(ended);
        if (!frame) {
            // Nothing ready: the frame shown stays until the decoder catches up, unless the
            // movie has no more.
            if (ended) {
                m_finished = true;
                ReportDecodeError();
            }
            break;
        }
        if (frame->pass != m_pass) {
            m_pass = frame->pass;
            m_currentTime = 0;
            ReportDecodeError();
        }
        m_nextFrameTime = frame->time;
        if (shown)
            m_thread->GiveBack(std::move(shown));
        shown = std::move(frame);
        if (!(m_nextFrameTime < m_currentTime))
            break;
    }
    if (!shown)
        return;
    Upload(shown->pixels.get());
    m_thread->GiveBack(std::move(shown));
}

void MovieTexture::Upload(const uint32_t* pixels)
{
    Host::Gpu::Device& device = GetTextureRenderer().GetCurrentDevice();
    Host::Gpu::Texture* texture = m_texture->GetDeviceTexture();
    if (!texture || !device.Upload(*texture, 0, {0, 0, width, height}, pixels, width * 4))
        QEL_PANIC("Failed to lock D3D texture");
    ++m_framesUploaded;
}

void MovieTexture::ReportDecodeError()
{
    if (m_errorReported)
        return;
    const std::string error = m_source->GetError();
    if (error.empty())
        return;
    m_errorReported = true;
    Error(Sprintf("Movie file \"%s\" is damaged: %s\n", ShownInMessage(m_fileName).c_str(), error.c_str()));
}

void MovieTexture::WaitForDecoder(size_t frames)
{
    if (m_thread)
        m_thread->WaitUntilReady(frames);
}

} // namespace Qel::Win32
