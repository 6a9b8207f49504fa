// The C++ entry point of a program built on the engine. It lives in the library QelMain, apart
// from the engine, so that programs with a main of their own (tests, tools) never get this one.
// The program defines GameMain.

#include "QelEngine/Platforms/Win32/Win32EntryPoint.h"

int GameMain(int argc, char** argv);

int main(int argc, char** argv)
{
    return Qel::Win32::RunProgram(argc, argv, &GameMain);
}
