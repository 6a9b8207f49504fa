/*
 * Runs one save at a time on a worker thread that uses this object and the storage by reference,
 * so both must stay alive until Finish has joined it.
 */
#include "src/Game/ProfileWriter.h"

#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/MemoryStream.h"
#include "QelEngine/Common/ProfileSystem.h"

#include <utility>

ProfileWriter::ProfileWriter() = default;

ProfileWriter::~ProfileWriter() { Finish(); }

void ProfileWriter::Start(Qel::ProfileSystem& storage, std::unique_ptr<Qel::MemoryStream> payload)
{
    QEL_ASSERT_MSG(!IsPending(), "One profile write at a time");
    m_payload = std::move(payload);
    m_thread = std::thread([this, &storage] { m_status = storage.Save(*m_payload); });
}

std::optional<int32_t> ProfileWriter::Finish()
{
    if (!IsPending())
        return std::nullopt;
    // The join comes first because the thread reads the payload and sets the status until it ends.
    m_thread.join();
    m_payload.reset();
    return m_status;
}
