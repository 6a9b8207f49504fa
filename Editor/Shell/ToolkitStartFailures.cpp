#include "Editor/Shell/ToolkitStartFailures.h"

#include "QelEngine/Platforms/Win32/Win32ProgramStart.h"

#include <glib.h>

#include <cstring>

namespace {

// The text of a message's "MESSAGE" field, null when it has none.
const char* MessageOf(const GLogField* fields, gsize count)
{
    for (gsize i = 0; i < count; ++i)
        if (std::strcmp(fields[i].key, "MESSAGE") == 0)
            return static_cast<const char*>(fields[i].value);
    return nullptr;
}

// The libraries' own words when a thread could not be made ("creating thread 'NAME': Error creating
// thread: ...") and when memory could not be had ("FILE:LINE: failed to allocate N bytes").
bool SaysWantOfMemory(const char* message)
{
    return std::strncmp(message, "creating thread ", 16) == 0 || std::strstr(message, "failed to allocate ") != nullptr;
}

GLogWriterOutput Write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if ((level & G_LOG_LEVEL_ERROR) && Qel::Win32::ProgramStart::IsOn()) {
        const char* message = MessageOf(fields, count);
        if (message && SaysWantOfMemory(message))
            Qel::Win32::ProgramStart::EndForWantOfMemory(message);
    }
    return g_log_writer_default(level, fields, count, data);
}

} // namespace

void ToolkitStartFailures::Install()
{
    // A second writer would be refused by the library itself, fatally.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_log_set_writer_func(&Write, nullptr, nullptr);
}
