/*
 * Hands out a fixed table of screen class records; the array is static so that it outlives the
 * call.
 */
#include "src/Game/Screens/ScreenClasses.h"

#include "src/Game/Screens/DebugWindow.h"
#include "src/Game/Screens/ParallaxScreen.h"
#include "src/Game/Screens/Window.h"

ClassTable ScreenClasses()
{
    static const Qel::ClassInfo* const classes[] = {
        &Window::StaticClassInfo(),
        &ParallaxScreen::StaticClassInfo(),
        &DebugWindow::StaticClassInfo(),
    };
    return classes;
}
