#pragma once

// The centre's calendar: its days, weeks and months begin at midnight of its
// clock, eight hours ahead of UTC all year, on whatever machine the program
// runs. The program keeps market times as local times and the scripts date
// them with os.date, so the process runs in the centre's zone: Qt's local
// time, the C library's and the scripts' then all read a market time as the
// centre does.
namespace MarketTimeZone {

// The centre's zone as a TZ value: eight hours ahead of UTC, no daylight
// saving.
constexpr char kZone[] = "<+08>-8";

// Makes the centre's zone the process's. Call before threads that read the
// local time start.
void apply();

} // namespace MarketTimeZone
