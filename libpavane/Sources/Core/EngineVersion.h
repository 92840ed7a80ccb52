#pragma once

// The engine version that the framework logs at start-up and at every session start and end:
// "CarPlay", build name, build date (yymmdd) and revision.
inline constexpr char kCarPlayEngineVersion[] = "CarPlay.Pavane.261218.a";
