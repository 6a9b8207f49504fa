#include "QelEngine/Common/Application.h"

#include "QelEngine/Common/CursorManager.h"
#include "QelEngine/Common/FocusNavigator.h"
#include "QelEngine/Common/Localization.h"
#include "QelEngine/Common/Scene.h"
#include "QelEngine/Platforms/Win32/Win32Application.h"

namespace Qel {

namespace {
using AppSingleton = SubSystemSingleton<Application, Win32::Application>;
}

Application& Application::Instance()
{
    return AppSingleton::Instance();
}

Application* Application::InstanceIfExists()
{
    return AppSingleton::InstanceIfExists();
}

Application::Application() = default;

Application::~Application()
{
    if (cursorManager)
        cursorManager->Clear();
    if (rootScene)
        rootScene->GetChildren().Clear();
    focusNavigator.reset();
    rootScene.reset();
    cursorManager.reset();
    skinScene.reset();
}

bool Application::IsDestroyed()
{
    return AppSingleton::IsDestroyed();
}

void Application::NotifyClose()
{
    if (m_listener)
        m_listener->OnClose();
}

void Application::NotifyFatalError(const std::string& message)
{
    if (m_listener)
        m_listener->OnFatalError(message);
}

void Application::NotifyLogMessage(const char* text)
{
    if (m_listener)
        m_listener->OnLogMessage(text);
}

} // namespace Qel
