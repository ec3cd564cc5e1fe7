// Who the engine is and how it was built.
#pragma once

#include <string>

// "Corvatine <version> by <credit>", or with toUci the `uci` form, whose second line is
// "id author <credit>".
std::string engineIdentity(bool toUci);

// The date stamp ddmmyy of a build date written as __DATE__ writes it ("Dec 31 2020").
std::string dateStamp(const std::string& buildDate);

// The `compiler` answer: compiler, platform, the instruction sets this build uses and the
// processor target it was built for.
std::string buildDescription();
