// Splitting protocol lines into words and joining move lists, for the referee's drivers.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> words(const std::string& line) {
    std::istringstream is(line);
    std::vector<std::string> result;
    for (std::string w; is >> w;)
        result.push_back(w);
    return result;
}

inline std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : " ") + p;
    return s;
}
