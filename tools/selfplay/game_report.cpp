// How a finished game is written out: its result, its end, its fault report and its log line.
#include "game_report.h"

// Turns a game record into text for people and for the game log. The outcome on the board takes
// precedence, and a fault supplies the reason only when the game has no outcome of its own.
const char* outcomeText(GameOutcome o) {
    return o == GameOutcome::WhiteWins ? "1-0" : o == GameOutcome::BlackWins ? "0-1"
         : o == GameOutcome::Draw      ? "1/2-1/2" : "*";
}

std::string endReason(const GameRecord& record) {
    if (record.end.outcome != GameOutcome::Ongoing || record.faults.empty())
        return record.end.reason;
    return record.faults.front().text;
}

void printFaultReport(std::ostream& out, const std::string& heading, const GameRecord& record) {
    out << "\nFAULT in " << heading << "\n  start " << record.startFen << "\n  moves " << record.moves << "\n";
    for (const Fault& f : record.faults)
        out << "  " << f.text << "\n";
    out << "  last lines exchanged:\n";
    for (const std::string& line : record.transcript)
        out << "    " << line << "\n";
}

std::string logLine(const GameRecord& record) {
    const GameOutcome o = record.end.outcome;
    if (o == GameOutcome::Ongoing)
        return "";
    // A draw after two engine moves ends the line with, say, ";0.5;e2e4 30 e7e5 -25". The space
    // goes before each move but the first, so none trails.
    std::string line = record.openingFen + ";" +
                       (o == GameOutcome::WhiteWins ? "1" : o == GameOutcome::BlackWins ? "0" : "0.5") + ";";
    for (std::size_t i = 0; i < record.played.size(); ++i)
        line += (i ? " " : "") + record.played[i].move + " " + record.played[i].score;
    return line;
}
