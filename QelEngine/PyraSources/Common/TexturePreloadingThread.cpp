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
    if (IsCreated())
        Wait();
}

void TexturePreloadingThread::RequestLoad(const std::string& key)
{
    m_path = key;
    m_image.reset();
    m_done.store(false, std::memory_order_release);
}

int TexturePreloadingThread::Run()
{
    while (!IsStopRequested()) {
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
        WaitForStopRequest(1);
    }
    m_image.reset();
    m_path.clear();
    m_done.store(true, std::memory_order_release);
    return 0;
}

} // namespace Qel
