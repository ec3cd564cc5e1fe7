// Milliseconds written as seconds, as xboard's level command and the PGN TimeControl tag want them.
#pragma once

#include <string>

#include "platform/clock.h"

// "60", "0.6", "2.05": whole seconds with the fraction only where there is one.
inline std::string secondsText(TimePoint ms) {
    std::string text = std::to_string(ms / 1000);
    if (const TimePoint fraction = ms % 1000) {
        std::string digits = std::to_string(1000 + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}
