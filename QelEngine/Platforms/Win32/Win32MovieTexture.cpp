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
#include <utility>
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
// thread at a time: the caller's, or the decoding thread's once that runs. Every frame it hands
// out has the picture size the movie opened with, and a companion that is kept has an alpha
// picture of that size for it.
class MovieTexture::Source {
public:
    Source(std::string fileName, bool looped)
        : m_fileName(std::move(fileName)), m_alphaFileName(GetAlphaFileName(m_fileName)), m_looped(looped)
    {
    }

    // Opens the movie (and its companion when there is one) and decodes its first frame, which
    // the first Decode hands out; false with the reason. A companion without an alpha picture of
    // the movie's size for that frame is refused here, never read.
    bool Open(std::string& error)
    {
        m_mainStream = OpenMovieFile(m_fileName);
        if (!m_mainStream) {
            error = "the file can't be opened";
            return false;
        }
        m_alphaStream = OpenMovieFile(m_alphaFileName);
        std::unique_ptr<TheoraDecoder> main = NewDecoder(*m_mainStream);
        std::unique_ptr<TheoraDecoder> alpha = m_alphaStream ? NewDecoder(*m_alphaStream) : nullptr;
        m_width = main->GetFrameWidth();
        m_height = main->GetFrameHeight();
        error = Mismatch(*main, alpha.get());
        if (!error.empty())
            return false;
        if (!main->DecodeNextFrame()) {
            error = "it has no frame to show";
            if (!main->GetError().empty())
                error += ": " + main->GetError();
            return false;
        }
        if (alpha && !DecodeAlphaFrame(*alpha)) {
            error = Companion() + " has no frame for its first";
            return false;
        }
        m_main = std::move(main);
        m_alpha = std::move(alpha);
        m_firstDecoded = true;
        return true;
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The next frame, going on with the next pass at the end of a looped movie. False when the
    // movie ends: at its end, on damaged data, or when a new pass of a looped movie has no frame.
    bool Decode(int32_t& timeMs, int32_t& pass)
    {
        if (!std::exchange(m_firstDecoded, false) && !DecodeFrames()) {
            // The first damage is kept for the log; later passes of a looped movie repeat it.
            if (!m_main->GetError().empty())
                KeepError(m_main->GetError());
            if (!m_looped || !NextPass())
                return false;
        }
        timeMs = ToMilliseconds(m_main->GetFrameTime());
        pass = m_pass;
        return true;
    }

    // The frame last decoded, as ARGB pixels, Width() x Height() of them; false, writing nothing,
    // when its planes do not hold its picture (the movie then ends as damaged).
    bool Convert(uint32_t* pixels)
    {
        auto* out = reinterpret_cast<uint8_t*>(pixels);
        const bool converted = m_alpha ? ConvertYCbCrToArgbWithAlpha(m_main->GetFrame(), m_alpha->GetFrame(), out, m_width * 4)
                                       : ConvertYCbCrToArgb(m_main->GetFrame(), out, m_width * 4);
        if (!converted)
            KeepError("a frame without its planes");
        return converted;
    }

    // The damage met while decoding (a pass ended by it, the companion let go); empty when there
    // was none. Safe to ask from the thread that owns the texture while the decoding thread runs.
    std::string GetError() const
    {
        return m_damaged.load(std::memory_order_acquire) ? m_error : std::string();
    }

private:
    // A decoder from the start of the file.
    static std::unique_ptr<TheoraDecoder> NewDecoder(FileStream& stream)
    {
        stream.Seek(0, Stream::FromStart);
        return std::make_unique<TheoraDecoder>(stream);
    }

    std::string Companion() const { return "its alpha movie \"" + ShownInMessage(m_alphaFileName) + "\""; }

    // Why the decoders cannot play the movie at the size it opened with; empty when they can.
    std::string Mismatch(const TheoraDecoder& main, const TheoraDecoder* alpha) const
    {
        if (!main.HasVideo())
            return main.GetError();
        if (main.GetFrameWidth() != m_width || main.GetFrameHeight() != m_height)
            return "its picture size changed";
        if (!main.IsSubsampled420())
            return "its frames are not 4:2:0";
        if (!alpha)
            return {};
        if (!alpha->HasVideo())
            return Companion() + " has no video: " + alpha->GetError();
        if (alpha->GetFrameWidth() != m_width || alpha->GetFrameHeight() != m_height)
            return Companion() + " has another picture size";
        if (!alpha->IsSubsampled420())
            return Companion() + " has frames that are not 4:2:0";
        return {};
    }

    // The next frame of the movie and of its companion.
    bool DecodeFrames()
    {
        if (!m_main->DecodeNextFrame())
            return false;
        if (m_alpha && !DecodeAlphaFrame(*m_alpha))
            DropAlpha();
        return true;
    }

    // The companion's next frame; at its end it keeps its last one. False when it has no alpha
    // picture of the movie's size to give.
    bool DecodeAlphaFrame(TheoraDecoder& alpha) const
    {
        alpha.DecodeNextFrame();
        const YCbCrImage& frame = alpha.GetFrame();
        return HoldsPictureLuma(frame) && frame.width == m_width && frame.height == m_height;
    }

    // The rest of the movie plays opaque.
    void DropAlpha()
    {
        m_alpha.reset();
        m_alphaStream.reset();
        KeepError(Companion() + " has no frame for one of its frames; it plays on without alpha");
    }

    // The next pass of a looped movie: new decoders from the start of the file(s), put in place
    // with their first frame decoded. False, the decoders in place and their last frame left as
    // they are, when the new pass has no frame (going round again would find none for ever).
    bool NextPass()
    {
        std::unique_ptr<TheoraDecoder> main = NewDecoder(*m_mainStream);
        std::unique_ptr<TheoraDecoder> alpha = m_alphaStream ? NewDecoder(*m_alphaStream) : nullptr;
        const std::string mismatch = Mismatch(*main, alpha.get());
        if (!mismatch.empty()) {
            KeepError(mismatch);
            return false;
        }
        if (!main->DecodeNextFrame())
            return false;
        m_main = std::move(main);
        m_alpha = std::move(alpha);
        if (m_alpha && !DecodeAlphaFrame(*m_alpha))
            DropAlpha();
        ++m_pass;
        return true;
    }

    // The first damage met, for the owner's log.
    void KeepError(const std::string& error)
    {
        if (m_damaged.load(std::memory_order_relaxed))
            return;
        m_error = error;
        m_damaged.store(true, std::memory_order_release);
    }

    std::string m_fileName;
    std::string m_alphaFileName;
    bool m_looped;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<FileStream> m_mainStream;
    std::unique_ptr<FileStream> m_alphaStream;
    std::unique_ptr<TheoraDecoder> m_main;
    std::unique_ptr<TheoraDecoder> m_alpha;
    bool m_firstDecoded = false;
    int32_t m_pass = 0;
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
            // A frame that cannot be converted ends the movie as damaged.
            const bool decoded = m_source.Decode(frame->time, frame->pass) && m_source.Convert(frame->pixels.get());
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
    ReportDecodeError();
}

void MovieTexture::UpdateOnCaller()
{
    bool decoded = false;
    for (;;) {
        int32_t time = 0, pass = 0;
        if (!m_source->Decode(time, pass)) {
            m_finished = true;
            break;
        }
        decoded = true;
        if (pass != m_pass) {
            // A new pass of a looped movie starts its clock again.
            m_pass = pass;
            m_currentTime = 0;
        }
        m_nextFrameTime = time;
        // Frames the clock has passed are decoded but not shown.
        if (!(m_nextFrameTime < m_currentTime))
            break;
    }
    // Without a new frame the texture keeps the one it shows: after the end of a looped movie's
    // pass the decoders are new and hold none.
    if (!decoded)
        return;
    if (!m_source->Convert(m_pixels.get())) {
        m_finished = true;
        return;
    }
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
            if (ended)
                m_finished = true;
            break;
        }
        if (frame->pass != m_pass) {
            m_pass = frame->pass;
            m_currentTime = 0;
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
