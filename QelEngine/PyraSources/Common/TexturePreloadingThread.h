#pragma once
// Decodes texture files in the background, one at a time. The main thread hands a key over while
// the thread is done; the thread finds and decodes the file into memory and sets done last, so the
// main thread may then take the image (the device texture is made on the main thread). Between
// jobs the thread sleeps until it is given work or asked to stop.

#include "QelEngine/PyraSources/Common/MemoryTexture.h"

#include "QelEngine/Platforms/Win32/Win32Thread.h"

#include "Host/Os/Mutex.h"

#include <atomic>
#include <memory>
#include <string>

namespace Qel {

class TexturePreloadingThread : public Win32::Thread {
public:
    ~TexturePreloadingThread() override;

    int Run() override;
    // Wakes the body, then stops it as every thread does.
    void Terminate() override;

    // Main thread, while done: forgets the previous image and starts on key.
    void RequestLoad(const std::string& key);
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    // Main thread, while done: the key of the last job, empty when its file was not found.
    const std::string& GetPath() const { return m_path; }
    std::unique_ptr<MemoryTexture> TakeImage() { return std::move(m_image); }
    // Sets the stop flag, wakes the thread and waits for its end.
    void Stop();

    // How often the body has woken up since the thread started (for tests of an idle thread).
    int GetWakeCount() const { return m_wakeCount.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_done{true};
    // Set when there is a job or a stop request; the body resets it before it looks for either.
    Host::Os::Signal m_wake;
    std::atomic<int> m_wakeCount{0};
    std::string m_path;
    std::unique_ptr<MemoryTexture> m_image;
};

} // namespace Qel
