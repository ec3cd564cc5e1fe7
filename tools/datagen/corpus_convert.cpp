// Converts self-play games in the text form "<start FEN>;<result>;<move> <score> ..." (scores
// in centipawns or m<n>/m-<n>, for the side to move) into training records, checking every
// move for legality. Lines that do not check out are reported and skipped.
//
//   xz -dc games-00.txt.xz | corpus_convert --out FILE [--contempt] [--chess960]
//
// --contempt marks the records as made with a contempt setting, so the trainer can leave
// their scores out; --chess960 reads castling moves and rights in Chess960 form.
#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <deque>
#include <iostream>
#include <sstream>
#include <string>

#include "board/bitboard.h"
#include "board/move_text.h"
#include "board/position.h"
#include "command_line.h"
#include "path_arguments.h"
#include "game_record.h"
#include "record_file.h"

namespace {

using Training::GameRecord;
using Training::GameResult;

// Only these exact spellings pass, so a space beside the result refuses the line. On false,
// `result` is unchanged.
bool parseResult(const std::string& text, GameResult& result) {
    if (text == "1")
        result = GameResult::WhiteWins;
    else if (text == "0")
        result = GameResult::BlackWins;
    else if (text == "0.5" || text == "1/2")
        result = GameResult::Draw;
    else
        return false;
    return true;
}

// Centipawns (value * 100 / PawnValueEg, as the engine prints them) or a mate in n moves.
bool parseScore(const std::string& text, std::int16_t& score) {
    // std::stoi and std::stol throw on text without a number and on numbers out of range; both end
    // as a refused score.
    try {
        std::size_t used = 0;
        if (text.size() > 1 && text[0] == 'm') {
            const int moves = std::stoi(text.substr(1), &used);
            // `used` counts from after the 'm', hence the + 1: "m5" has size 2 and used 1, while
            // "m5x" has size 3 and is refused. Mate in 0 names no winning side, so it is refused
            // too.
            if (used + 1 != text.size() || moves == 0 || std::abs(moves) > MaxPly / 2)
                return false;
            // Moves become plies. The side to move mates with its own nth move, so m3 is
            // mateIn(5); when it is mated the opponent moves last, so m-3 is matedIn(6).
            score = std::int16_t(moves > 0 ? mateIn(2 * moves - 1) : matedIn(-2 * moves));
            return true;
        }
        const long cp = std::stol(text, &used);
        if (used != text.size() || std::abs(cp) > 100000)
            return false;
        const long value = cp * PawnValueEg / 100;
        // Keeps a centipawn score strictly inside the tablebase win bounds, so a large evaluation
        // cannot pass for a proven win or loss.
        score = std::int16_t(std::clamp<long>(value, -(TbWinInMaxPly - 1), TbWinInMaxPly - 1));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The record of one text line, or the reason it is refused.
std::string parseLine(const std::string& line, bool chess960, GameRecord& game) {
    const std::size_t first = line.find(';');
    // A missing first separator carries npos into `second`, so the one test below covers both.
    const std::size_t second = first == std::string::npos ? first : line.find(';', first + 1);
    if (second == std::string::npos)
        return "fewer than three fields";
    game.startFen = line.substr(0, first);
    // The FEN is checked before setFromFen() is given it below.
    if (const std::string error = fenError(game.startFen, chess960); !error.empty())
        return "start position: " + error;
    if (game.startFen.size() > Training::MaxRecordFenLength)
        return "start position: longer than a record holds (" + std::to_string(Training::MaxRecordFenLength) +
               " characters)";
    if (!parseResult(line.substr(first + 1, second - first - 1), game.result))
        return "result is not 1, 0 or 0.5";

    // The position keeps pointers to its states, and a deque leaves existing elements in place as
    // it grows at the end; a vector could move them.
    std::deque<PositionState> states(1);
    Position pos;
    pos.setFromFen(game.startFen, chess960, &states.back(), nullptr);
    std::istringstream plies(line.substr(second + 1));
    // main() passes the same record for every line, so the previous game's plies must go first.
    // The flags set there are left alone.
    game.plies.clear();
    for (std::string moveText, scoreText; plies >> moveText;) {
        // The text is read against the current position, so each move has to be played before the
        // next one is read.
        const Move m = moveFromText(pos, moveText);
        if (m == NoMove)
            return "ply " + std::to_string(game.plies.size() + 1) + ": " + moveText + " is not legal";
        std::int16_t score = 0;
        // A last move with no score after it refuses the whole line too.
        if (!(plies >> scoreText) || !parseScore(scoreText, score))
            return "ply " + std::to_string(game.plies.size() + 1) + ": bad score '" + scoreText + "'";
        game.plies.push_back({m, score});
        states.emplace_back();
        pos.makeMove(m, states.back());
    }
    if (game.plies.empty())
        return "no moves";
    // With the FEN length check above, this is what main()'s assertion on encodeGame() relies on.
    if (game.plies.size() > Training::MaxRecordPlies)
        return std::to_string(game.plies.size()) + " plies, more than a record holds (" +
               std::to_string(Training::MaxRecordPlies) + ")";
    // An empty string means accepted. After a refusal `game` may be partly filled and must not be
    // written.
    return "";
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string outFile;
    bool contempt = false, chess960 = false;
    CLI::App app("Converts text games from standard input (one per line: <start FEN>;<result>;<move> <score> ...) "
                 "into training records appended to --out, every move checked; lines that do not check out are "
                 "reported and skipped.",
                 "corpus_convert");
    app.add_option("--out", outFile, "Record file, appended to")->required()->transform(CommandLine::outputFile());
    app.add_flag("--contempt", contempt, "Mark the games as made with contempt");
    app.add_flag("--chess960", chess960, "Read castling moves and rights in Chess960 form");
    CommandLine::parse(app, argc, argv);
    Training::RecordFile out;
    // Opened before any input is read, so an unusable output ends the run at once.
    if (const std::string problem = out.open(outFile); !problem.empty()) {
        std::cerr << "corpus_convert: " << problem << "\n";
        return 1;
    }
    // Reads errno, so it has to be called right after the failing operation, before another call
    // can change it.
    auto writeFailed = [&] {
        std::cerr << "corpus_convert: cannot write to " << outFile << ": " << std::strerror(errno) << "\n";
        return 1;
    };

    // Both come before the first parseLine(), which sets up positions and plays moves.
    buildAttackTables();
    initZobrist();

    std::int64_t lineNumber = 0, games = 0, positions = 0, refused = 0;
    GameRecord game;
    // Set once for the whole run: the flags come from the command line, not from the lines.
    game.flags = std::uint8_t((contempt ? Training::FlagContempt : 0) | (chess960 ? Training::FlagChess960 : 0));
    std::string record;
    for (std::string line; std::getline(std::cin, line);) {
        ++lineNumber;
        if (const std::string problem = parseLine(line, chess960, game); !problem.empty()) {
            std::cerr << "line " << lineNumber << " skipped: " << problem << "\n";
            ++refused;
            continue;
        }
        record.clear();
        // The call stands outside the assertion because a build with NDEBUG drops the asserted
        // expression, and the encoding with it.
        [[maybe_unused]] const bool encoded = Training::encodeGame(game, record);
        assert(encoded);  // parseLine refuses what a record cannot hold
        // A failed write ends the run, unlike a refused line, and the game is not counted.
        if (!out.append(record))
            return writeFailed();
        ++games;
        positions += std::int64_t(game.plies.size());
    }
    std::cerr << "games " << games << "  positions " << positions << "  lines skipped " << refused << "\n";
    // A failed close counts as a failed write. Skipped lines do not change the exit status.
    return out.close() ? 0 : writeFailed();
}
