// The name of the system the program was built for, as the build description prints it.
#pragma once

#ifdef _WIN32
inline constexpr const char* SystemName = "Windows";
#else
inline constexpr const char* SystemName = "Linux";
#endif
