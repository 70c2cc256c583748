#pragma once

#include <functional>

class QMenu;
class QObject;

// Acting on a context menu a test opens: its exec() blocks, so the test
// arms a watch before the click that opens it.
namespace KelvoTest_MenuWatch {

// Polls every 10 ms for a visible popup menu and hands the first one seen to
// `action`, once. The watch is a child of `owner` and ends with it.
void whenOpens(QObject* owner, std::function<void(QMenu*)> action);

} // namespace KelvoTest_MenuWatch
