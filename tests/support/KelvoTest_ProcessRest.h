#pragma once

// What the process holds that a request ended must give back, as
// /proc/self lists it: its threads and its open files, sockets among them.
class KelvoTest_ProcessRest
{
public:
    static int threads();
    static int openFiles();
};
