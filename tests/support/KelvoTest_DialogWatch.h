#pragma once

#include <functional>

class QDialog;
class QObject;

// Acting on a modal dialog a test opens: its exec() blocks, so the test arms
// a watch before the call that runs it.
namespace KelvoTest_DialogWatch {

// Polls every 10 ms for a visible modal dialog and hands the first one seen
// to `action`, once; the action ends the dialog (a button, a close). The
// watch is a child of `owner` and ends with it.
void whenOpens(QObject* owner, std::function<void(QDialog*)> action);

} // namespace KelvoTest_DialogWatch
