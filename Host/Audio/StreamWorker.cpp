#include "Host/Audio/StreamWorker.h"

#include <algorithm>
#include <chrono>

namespace Host::Audio {

StreamWorker::~StreamWorker()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StreamWorker::Add(std::shared_ptr<StreamReader> reader)
{
    {
        std::lock_guard lock(m_lock);
        m_readers.push_back(std::move(reader));
        m_poked = true;
        if (!m_thread.joinable())
            m_thread = std::thread(&StreamWorker::Run, this);
    }
    m_wake.notify_all();
}

void StreamWorker::Wake()
{
    {
        std::lock_guard lock(m_lock);
        m_poked = true;
    }
    m_wake.notify_all();
}

void StreamWorker::Run()
{
    std::vector<std::shared_ptr<StreamReader>> readers;
    std::vector<int16_t> scratch;
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            if (m_stop)
                break;
            // Finished streams are let go here, so their files close on this thread.
            std::erase_if(m_readers, [](const auto& r) { return r->Finished() || r->Failed(); });
            readers = m_readers;
            m_poked = false;
        }
        bool worked = false;
        for (const auto& reader : readers)
            worked |= reader->Fill(scratch);
        readers.clear();
        if (m_chore)
            m_chore();
        if (!worked) {
            std::unique_lock lock(m_lock);
            m_wake.wait_for(lock, std::chrono::milliseconds(5), [&] { return m_stop || m_poked; });
        }
    }
    std::lock_guard lock(m_lock);
    m_readers.clear();
}

} // namespace Host::Audio
