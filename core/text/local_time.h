#pragma once
// The system's local-time rules, the one platform dependency of the date
// code. Natively they come from the C library (the TZ variable and the zone
// database); in WebAssembly from the web view's own Date.
namespace sarn::localtime {

// Minutes east of UTC (+120 for UTC+02:00) in effect at that local
// wall-clock reading. Inside a clock-change gap the platform picks a side.
int utcOffsetMinutes(int year, int month, int day, int hour, int minute);

}  // namespace sarn::localtime
