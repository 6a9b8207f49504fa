#pragma once
// Collects what the log receives while it lives: it stands in as the application's listener.

#include "QelEngine/Common/Application.h"

#include <string>

namespace GameTest {

class LogRecorder : public Qel::ApplicationListener {
public:
    LogRecorder() : m_previous(Qel::Application::Instance().GetListener()) { Qel::Application::Instance().SetListener(this); }
    ~LogRecorder() override { Qel::Application::Instance().SetListener(m_previous); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void OnLogMessage(const char* text) override { m_text += text; }
    const std::string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    Qel::ApplicationListener* m_previous;
    std::string m_text;
};

} // namespace GameTest
