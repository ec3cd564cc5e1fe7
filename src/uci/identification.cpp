// The engine's name line and its build description.
#include "uci/identification.h"

#include <iomanip>
#include <sstream>

#include "platform/system_name.h"

namespace {

// A release sets this; development builds are named by their build date.
constexpr const char* Version = "";
constexpr const char* Credit = "the Corvatine developers";

}  // namespace

// Reads the three fields with stream extraction, which skips runs of spaces: __DATE__ pads a
// one-digit day with a second space.
std::string dateStamp(const std::string& buildDate) {
    // Each name starts four characters after the one before, so position / 4 + 1 is the month:
    // "Dec" is found at 44, which gives 12.
    const std::string months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
    std::istringstream date(buildDate);
    std::string month;
    int day = 0, year = 0;
    date >> month >> day >> year;

    std::ostringstream ss;
    // The fill character persists but the width lasts for one output, so it is set before each
    // field. "Dec 31 2020" gives "311220".
    ss << std::setfill('0') << std::setw(2) << day << std::setw(2) << months.find(month) / 4 + 1
       << std::setw(2) << year % 100;
    return ss.str();
}

std::string engineIdentity(bool toUci) {
    // A version that is not empty is used as it stands. Otherwise the date is that of compiling
    // this source file, so rebuilding other files leaves it unchanged.
    std::string version = *Version ? Version : dateStamp(__DATE__);
    return "Corvatine " + version + (toUci ? "\nid author " : " by ") + Credit;
}

std::string buildDescription() {
    std::ostringstream ss;
    // The preprocessor blocks all extend this one output statement, so each may add only << terms.
    // Clang is tested first because it defines __GNUC__ as well.
    ss << "\nCompiled by "
#if defined(__clang__)
       << "clang++ " << __clang_major__ << "." << __clang_minor__ << "." << __clang_patchlevel__
#else
       << "g++ " << __GNUC__ << "." << __GNUC_MINOR__ << "." << __GNUC_PATCHLEVEL__
#endif
       << " on " << SystemName
       << "\nCompilation settings include: "
#if defined(__x86_64__) || defined(__aarch64__)
       << " 64bit"
#endif
#if defined(__SSE2__)
       << " SSE2"
#endif
#if defined(__SSSE3__)
       << " SSSE3"
#endif
#if defined(__SSE4_1__)
       << " SSE4.1"
#endif
#if defined(__POPCNT__)
       << " POPCNT"
#endif
#if defined(__AVX2__)
       << " AVX2"
#endif
#if defined(__AVX512BW__)
       << " AVX512BW"
#endif
#if defined(__AVX512VNNI__)
       << " VNNI"
#endif
#if defined(__ARM_NEON)
       << " NEON"
#endif
#if defined(__ARM_FEATURE_DOTPROD)
       << " DOTPROD"
#endif
       << "\nProcessor target: " << CORVATINE_TARGET
       << "\n__VERSION__ macro expands to: " << __VERSION__ << "\n";
    return ss.str();
}
