#pragma once
// The platform's application: runs the message pump over the host's event queue.

#include "QelEngine/Common/Application.h"

namespace Qel::Win32 {

class Application : public Qel::Application {
public:
    int Run() override;

protected:
    Application() = default;
    ~Application() override = default;
};

} // namespace Qel::Win32
