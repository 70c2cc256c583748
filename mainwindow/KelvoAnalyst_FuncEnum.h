#pragma once

#include "KelvoAnalyst_DataManagerUi.h"

// The main window's base that carries the dispatcher's function codes.
class KelvoAnalyst_FuncEnum
{
public:
    using FuncCode = ::FuncCode;
};
