#pragma once

// Desktop-wide settings the program changes at start. On Linux the window
// manager owns them, so these calls do nothing; they keep the start-up order
// readable and are the one place to change if a desktop offers them.
namespace KelvoPlatform_Desktop {

// Full-window dragging on or off for the session.
void setFullWindowDragging(bool on);

} // namespace KelvoPlatform_Desktop
