#include "search/info_output.h"

#include <algorithm>
#include <cmath>
#include <sstream>

std::string scoreText(Value v) {
    std::ostringstream ss;
    if (std::abs(int(v)) < MateInMaxPly)
        ss << "cp " << int(v) * 100 / PawnValueEg;
    else
        ss << "mate " << (v > 0 ? (MateValue - v + 1) / 2 : (-MateValue - v) / 2);
    return ss.str();
}

int winRate(Value v, int ply) {
    // Fitted on self-play games: the value that gives even chances and the spread around it,
    // both as cubics in the game's progress.
    double m = std::min(ply, 240) / 64.0;
    double a = ((-8.24404295 * m + 64.23892342) * m - 95.73056462) * m + 153.86478679;
    double b = ((-3.37154371 * m + 28.44489198) * m - 56.67657741) * m + 72.05858751;
    double x = std::clamp(double(int(v) * 100) / 208.0, -1000.0, 1000.0);
    return int(0.5 + 1000 / (1 + std::exp((a - x) / b)));
}

std::string wdlText(Value v, int ply) {
    int win = winRate(v, ply);
    int loss = winRate(-v, ply);
    std::ostringstream ss;
    ss << " wdl " << win << " " << 1000 - win - loss << " " << loss;
    return ss.str();
}
