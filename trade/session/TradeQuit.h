#pragma once

#include <functional>

// The plug-in's one way to end the program: a login refused with
// "禁止登录用户" and a server putting the user off both come here. By default
// it asks the application's event loop to quit; tests replace it.
void quitTradeHost();

// Replaces what quitTradeHost() does; an empty function restores the default.
void setTradeHostQuit(const std::function<void()>& quit);
