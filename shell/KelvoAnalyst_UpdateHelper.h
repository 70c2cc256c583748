#pragma once

// The program's update check. This program fetches no update description
// and has no update dialog: the start-up step finds nothing to offer, and a
// login server that requires a newer build ends the program.
class KelvoAnalyst_UpdateHelper
{
public:
    // The update step of start-up.
    static void checkAtStartUp();
    // A login result requires an update: a debug line and a queued quit of
    // the application, which also ends a modal dialog's loop.
    static void runForcedUpdate();
};
