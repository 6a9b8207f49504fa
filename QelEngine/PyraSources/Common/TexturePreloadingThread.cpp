#include "QelEngine/PyraSources/Common/TexturePreloadingThread.h"

#include "QelEngine/PyraSources/Common/PlainTexture.h"

namespace Qel {

TexturePreloadingThread::~TexturePreloadingThread()
{
    Stop();
}

void TexturePreloadingThread::Stop()
{
    RequestStop();
    m_wake.Set();
    // Also when the body has already ended: the thread may still be on its way out, and only a
    // wait makes what it did seen here, before the image and the path go.
    Wait();
}

void TexturePreloadingThread::Terminate()
{
    RequestStop();
    m_wake.Set();
    Win32::Thread::Terminate();
}

void TexturePreloadingThread::RequestLoad(const std::string& key)
{
    m_path = key;
    m_image.reset();
    m_done.store(false, std::memory_order_release);
    m_wake.Set();
}

int TexturePreloadingThread::Run()
{
    m_wakeCount.store(0, std::memory_order_relaxed);
    for (;;) {
        // Reset before looking: a job or stop that comes after the look sets it again, so the wait
        // below returns at once instead of missing it.
        m_wake.Reset();
        if (IsStopRequested())
            break;
        if (!m_done.load(std::memory_order_acquire)) {
            std::string file;
            if (FindImageFile(m_path, file)) {
                auto image = std::make_unique<MemoryTexture>();
                image->LoadFromFile(file);
                m_image = std::move(image);
            } else {
                m_image.reset();
                m_path.clear();
            }
            m_done.store(true, std::memory_order_release);
        }
        m_wake.Wait();
        m_wakeCount.fetch_add(1, std::memory_order_relaxed);
    }
    m_image.reset();
    m_path.clear();
    m_done.store(true, std::memory_order_release);
    return 0;
}

} // namespace Qel
