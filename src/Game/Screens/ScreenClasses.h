#pragma once
// The screens and dialogs that scene files name.

#include "src/Common/ClassTable.h"

ClassTable ScreenClasses();
