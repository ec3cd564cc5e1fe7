// A refereed game as PGN text, and appending it whole under a file lock.
#include "pgn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "board/move_text.h"
#include "game_report.h"
#include "line_words.h"
#include "replay.h"
#include "san.h"

namespace {

// A single word longer than this is not split; it gets a line of its own.
constexpr std::size_t LineWidth = 79;

// Quotes and backslashes get a backslash in front, so a label such as a"b cannot end the quoted
// value early.
std::string tag(const std::string& name, const std::string& value) {
    std::string escaped;
    for (char c : value) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "[" + name + " \"" + escaped + "\"]\n";
}

// "+0.35", "-1.20", "+M5", "-M3" from a logged score ("35", "m-3").
std::string pawnsText(const std::string& score) {
    // A mate score carries its own minus after the m, so "m-3" drops two characters to give "-M3",
    // while "m5" drops one to give "+M5".
    if (score[0] == 'm')
        return (score[1] == '-' ? "-M" + score.substr(2) : "+M" + score.substr(1));
    const int cp = std::atoi(score.c_str());
    // The sign is written separately because the whole part loses it: -35 splits into 0 and 35 and
    // must read "-0.35". Hundredths below 10 need the padding zero, so -105 gives "-1.05".
    const int whole = std::abs(cp) / 100, hundredths = std::abs(cp) % 100;
    return std::string(cp < 0 ? "-" : "+") + std::to_string(whole) + (hundredths < 10 ? ".0" : ".") +
           std::to_string(hundredths);
}

std::string termination(const GameRecord& record) {
    // A decided outcome counts as normal even if faults were recorded; otherwise the first fault
    // alone picks the wording.
    if (record.end.outcome != GameOutcome::Ongoing || record.faults.empty())
        return "normal";
    return record.faults.front().kind == FaultKind::TimeLoss ? "time forfeit" : "rules infraction";
}

// A comment's text: braces would end it early.
std::string commentText(std::string text) {
    for (char& c : text)
        if (c == '{' || c == '}')
            c = c == '{' ? '(' : ')';
    return "{" + text + "}";
}

// The moves as SAN tokens with move numbers and comments, each a word or a comment.
std::vector<std::string> movetext(const GameRecord& record, bool chess960) {
    const std::vector<std::string> moves = words(record.moves);
    // The played entries belong to the last moves of the list, so there must not be more of them
    // than moves, or this unsigned difference wraps. With 60 moves and 52 entries, the first 8
    // plies are the opening.
    const std::size_t openingPlies = moves.size() - record.played.size();
    Replay game(record.startFen, chess960);
    std::vector<std::string> tokens;
    const std::vector<std::string> fen = words(record.startFen);
    // The sixth FEN field is the full-move number. A shorter FEN, or a value below 1, starts the
    // count at 1.
    int moveNumber = fen.size() == 6 ? std::max(1, std::atoi(fen[5].c_str())) : 1;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const bool white = game.pos.sideToMove() == White;
        // A game that starts with Black to move opens with a number such as "12...".
        if (white || i == 0)
            tokens.push_back(std::to_string(moveNumber) + (white ? "." : "..."));
        const Move m = moveFromText(game.pos, moves[i]);
        // SAN depends on the position before the move, so it must be built before the move is
        // played.
        tokens.push_back(moveToSan(game.pos, m));
        game.play(m);
        if (i >= openingPlies) {
            const PlayedMove& p = record.played[i - openingPlies];
            if (p.score != "?") {
                std::string comment = "{";
                comment += pawnsText(p.score);
                if (p.depth > 0)
                    comment.append("/").append(std::to_string(p.depth));
                tokens.push_back(comment.append("}"));
            }
        }
        // The number rises only after Black's move; the side was noted before the move was played.
        moveNumber += !white;
    }
    return tokens;
}

}  // namespace

std::string pgnDateToday() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", &local);
    return text;
}

std::string pgnText(const PgnHeader& header, const GameRecord& record) {
    // Used for both the Result tag and the closing token, so the two agree.
    const std::string result = outcomeText(scoredOutcome(record));
    std::string text = tag("Event", header.event) + tag("Site", header.site) + tag("Date", header.date) +
                       tag("Round", std::to_string(header.round)) + tag("White", header.white) +
                       tag("Black", header.black) + tag("Result", result);
    if (record.startFen != StartFen)
        text += tag("SetUp", "1") + tag("FEN", record.startFen);
    if (header.chess960)
        text += tag("Variant", "Chess960");
    text += tag("TimeControl", header.timeControl) + tag("Termination", termination(record)) +
            tag("PlyCount", std::to_string(record.plies)) + "\n";

    std::vector<std::string> tokens = movetext(record, header.chess960);
    if (const std::string reason = endReason(record); !reason.empty())
        tokens.push_back(commentText(reason));
    tokens.push_back(result);
    // Lines of at most LineWidth characters, broken between words (inside comments too).
    std::string line;
    for (const std::string& token : tokens)
        for (const std::string& word : words(token)) {
            // The 1 is the joining space: a line of 74 characters still takes a word of 4, but a
            // word of 5 starts a new line.
            if (!line.empty() && line.size() + 1 + word.size() > LineWidth) {
                text += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
    // The first newline ends the last line, which at least holds the result; the second leaves the
    // blank line between games.
    return text + line + "\n\n";
}

bool appendWhole(const std::string& path, const std::string& text) {
    // Empty text still creates the file, which lets main test the path before a match starts.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool written = flock(fd, LOCK_EX) == 0;
    // A write may take only part of the text, so the loop continues from what is done while the
    // lock is still held.
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, which also keeps the loop from spinning.
        written = n > 0;
        done += written ? std::size_t(n) : 0;
    }
    flock(fd, LOCK_UN);
    // The close comes first in the condition so that it also runs after a failed write, and its
    // own error makes the result false.
    return close(fd) == 0 && written;
}
