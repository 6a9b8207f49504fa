#pragma once
// One payload of the profiles written to a storage on a thread of its own: a save's file work
// (written beside the old file, flushed to the disk, renamed over it) then keeps off the frame
// that asked for it. One write at a time; its status is taken once it has ended. While a write
// runs, nothing else may use that storage.

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

namespace Qel {
class MemoryStream;
class ProfileSystem;
} // namespace Qel

class ProfileWriter {
public:
    ProfileWriter();
    // Waits for a write that still runs.
    ~ProfileWriter();
    ProfileWriter(const ProfileWriter&) = delete;
    ProfileWriter& operator=(const ProfileWriter&) = delete;

    // Starts writing the payload to the storage. A write started before must have been finished.
    void Start(Qel::ProfileSystem& storage, std::unique_ptr<Qel::MemoryStream> payload);
    // A write was started and its status not taken yet.
    bool IsPending() const { return m_thread.joinable(); }
    // Waits for the write started and gives its status (the storage's Save); none when no write
    // was pending.
    std::optional<int32_t> Finish();

private:
    std::thread m_thread;
    int32_t m_status = 0;
    std::unique_ptr<Qel::MemoryStream> m_payload;
};
