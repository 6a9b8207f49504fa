#pragma once
// A fixture with a window of its own whose host events a test pushes (see SdlEvents.h) and drains.

#include "Host/Os/Events.h"
#include "Host/Os/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class EventWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        window = Host::Os::Window::Create({"events", {100, 100, 320, 200}, true, false}, &error);
        ASSERT_TRUE(window) << error;
        Host::Os::DiscardEvents();
        id = window->Id();
    }

    std::vector<Host::Os::Event> Drain()
    {
        std::vector<Host::Os::Event> events;
        Host::Os::Event e;
        while (Host::Os::Poll(e))
            events.push_back(e);
        return events;
    }

    std::unique_ptr<Host::Os::Window> window;
    uint32_t id = 0;
};
