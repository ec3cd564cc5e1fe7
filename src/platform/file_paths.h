// How this system writes file paths: the separator between directories, and the characters
// that separate the directories of a path list (a colon is part of a Windows drive letter).
#pragma once

#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline constexpr const char* PathListSeparators = ";";
#else
inline constexpr char PathSeparator = '/';
inline constexpr const char* PathListSeparators = ";:";
#endif
