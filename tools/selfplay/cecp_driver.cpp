// The xboard (CECP) side of a refereed game. The engine is kept in force mode except while it
// thinks: each turn it gets the moves it has not seen, its clock and the opponent's, and "go";
// once it has moved it goes back to force mode, so that it never thinks unasked.
#include "cecp_driver.h"

#include <cctype>
#include <cstdlib>
#include <set>

#include "board/move_text.h"
#include "line_words.h"
#include "replay.h"
#include "san.h"
#include "seconds_text.h"

namespace {

// A protover-1 engine sends no features: after this long without "feature done=1" it is
// taken as it is. An engine that says done=0 gets as long as an engine's start-up may take.
constexpr TimePoint FeatureTimeout = 2000;
constexpr TimePoint StartUpTimeout = 60000;

// The features whose meaning the referee knows; any other is rejected. Accepting one lets the
// engine rely on it where the referee acts on it (setboard, usermove, san, time, ping, memory,
// smp) and costs nothing where it only says what the engine can do.
const std::set<std::string> KnownFeatures = {
    "ping",  "setboard", "playother", "san",   "usermove", "time",  "draw",      "sigint",
    "sigterm", "reuse",  "analyze",   "myname", "variants", "colors", "ics",      "name",
    "pause", "nps",      "debug",     "memory", "smp",      "egt",   "option",    "exclude",
    "setscore", "highlight", "done"};

// Features whose default, before the engine says otherwise, is on.
const std::set<std::string> OnByDefault = {"time", "draw", "sigint", "sigterm", "reuse", "analyze", "colors"};

// "0:30" or "1" minutes for the level command, in whole seconds, at least one: the exact clock
// goes with every move in "time".
std::string levelBase(TimePoint ms) {
    const TimePoint seconds = std::max<TimePoint>(1, (ms + 500) / 1000);
    const TimePoint rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest ? (rest < 10 ? ":0" : ":") + std::to_string(rest) : "");
}

// A thinking line's score in xboard's convention (centipawns; 100000 + n for a mate in n
// moves), as the game log writes scores.
std::string scoreText(long value) {
    constexpr long MateBase = 100000;
    if (std::labs(value) < MateBase)
        return std::to_string(value);
    std::string mate = value < 0 ? "m-" : "m";
    mate += std::to_string(std::labs(value) - MateBase);
    return mate;
}

bool isNumber(const std::string& text) {
    std::size_t i = text[0] == '-' ? 1 : 0;
    return i < text.size() && text.find_first_not_of("0123456789", i) == std::string::npos;
}

}  // namespace

bool CecpDriver::offers(const std::string& feature) const {
    const auto it = features.find(feature);
    return it == features.end() ? OnByDefault.count(feature) > 0 : it->second == "1";
}

// name=value pairs, a value in double quotes where it holds blanks; each is answered.
void CecpDriver::answerFeatures(const std::string& line) {
    for (std::size_t at = line.find(' '); at != std::string::npos && at < line.size();) {
        at = line.find_first_not_of(' ', at);
        const std::size_t equals = line.find('=', at);
        if (at == std::string::npos || equals == std::string::npos)
            return;
        const std::string name = line.substr(at, equals - at);
        std::size_t end;
        std::string value;
        if (equals + 1 < line.size() && line[equals + 1] == '"') {
            end = line.find('"', equals + 2);
            value = line.substr(equals + 2, end == std::string::npos ? end : end - equals - 2);
            end = end == std::string::npos ? end : end + 1;
        } else {
            end = line.find(' ', equals);
            value = line.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
        }
        features[name] = value;
        link.send((KnownFeatures.count(name) ? "accepted " : "rejected ") + name);
        at = end;
    }
}

bool CecpDriver::readFeatures() {
    TimePoint deadline = now() + FeatureTimeout;
    bool waitingForDone = false;
    for (std::string line;;) {
        const EngineProcess::Read r = link.readLine(line, deadline);
        if (r == EngineProcess::Read::Closed) {
            link.fault(FaultKind::Crash, "closed its output before its features were done (crash?)");
            return false;
        }
        if (r == EngineProcess::Read::Timeout) {
            if (waitingForDone)
                link.fault(FaultKind::Hang, "said feature done=0 and never done=1");
            return !waitingForDone;
        }
        if (line.rfind("feature ", 0) != 0)
            continue;
        answerFeatures(line);
        const auto done = features.find("done");
        if (done != features.end() && done->second == "1")
            return true;
        if (done != features.end() && !waitingForDone) {
            waitingForDone = true;
            deadline = now() + StartUpTimeout;
        }
    }
}

bool CecpDriver::startGame(const std::string& fen, const std::vector<std::string>& opening) {
    startFen = fen;
    // Step 1: the handshake, memory and cores where the engine takes them, the user's options.
    if (!link.send("xboard") || !link.send("protover 2") || !readFeatures())
        return false;
    if (offers("memory"))
        link.send("memory " + std::to_string(config.hashMebibytes));
    if (offers("smp"))
        link.send("cores " + std::to_string(config.threads));
    for (const auto& [name, value] : setup.options)
        link.send("option " + name + "=" + value);

    // Step 2: a new game in force mode (after "new" the engine would play black), on the clock,
    // thinking output on, no pondering. "random" is not sent: it toggles, and "new" turns it off.
    link.send("new");
    link.send("force");
    link.send("level 0 " + levelBase(config.baseTime) + " " + secondsText(config.increment));
    link.send("post");
    link.send("easy");

    // Step 3: the start position and the opening moves, then a ping to know that it has them.
    if (startFen != StartFen) {
        if (offers("setboard"))
            link.send("setboard " + startFen);
        else
            editPosition();
    }
    for (const std::string& move : opening)
        sendMove(move);
    return !offers("ping") || (link.send("ping 1") && waitFor("pong 1", now() + StartUpTimeout));
}

// Edit mode keeps the side to move, so for black to move a first white move from the initial
// position gives it to black; castling rights follow from kings and rooks on their squares, and
// an en-passant square is lost.
void CecpDriver::editPosition() {
    Replay start(startFen, false);
    if (start.pos.sideToMove() == Black)
        link.send("a2a3");
    link.send("edit");
    link.send("#");
    for (Color c : {White, Black}) {
        if (c == Black)
            link.send("c");
        for (Square s = SqA1; s <= SqH8; ++s)
            if (const Piece pc = start.pos.pieceOn(s); pc != NoPiece && colorOf(pc) == c) {
                std::string placement(1, PieceLetters[makePiece(White, typeOf(pc))]);
                link.send(placement += squareText(s));
            }
    }
    link.send(".");
}

void CecpDriver::sendMove(const std::string& move) {
    std::string text = move;
    if (offers("san")) {
        Replay before(startFen, false, known);
        text = moveToSan(before.pos, moveFromText(before.pos, move));
    }
    link.send((offers("usermove") ? "usermove " : "") + text);
    known.push_back(move);
}

void CecpDriver::go(const std::vector<std::string>& moves, const TimePoint clocks[ColorCount]) {
    while (known.size() < moves.size())
        sendMove(moves[known.size()]);
    if (offers("time")) {
        link.send("time " + std::to_string(std::max<TimePoint>(clocks[side], 0) / 10));
        link.send("otim " + std::to_string(std::max<TimePoint>(clocks[~side], 0) / 10));
    }
    score.clear();
    depth = 0;
    thinking = true;
    link.send("go");
}

// Coordinate text (e2e4, e7e8q, castling as the king's two steps), or SAN where the engine
// writes that.
EngineReply CecpDriver::readMove(const std::string& text) {
    EngineReply reply;
    reply.kind = EngineReply::Kind::Move;
    reply.move = text;
    if (!thinking) {
        link.fault(FaultKind::Protocol, "sent move " + text + " unasked");
        return reply;
    }
    thinking = false;
    Replay before(startFen, false, known);
    Move m = moveFromText(before.pos, text);
    if (m == NoMove)
        m = moveFromSan(before.pos, text);
    if (m == NoMove) {
        link.fault(FaultKind::IllegalMove, "move: illegal move " + text + " in " + before.pos.toFen());
        return reply;
    }
    reply.move = moveToText(m, false);
    reply.score = score.empty() ? "?" : score;
    reply.depth = depth;
    known.push_back(reply.move);
    link.send("force");
    return reply;
}

// "depth score time nodes pv...": depth may carry a mark ("12." or "12&").
void CecpDriver::readThinking(const std::vector<std::string>& w) {
    if (!thinking || w.size() < 4 || !isNumber(w[1]))
        return;
    score = scoreText(std::atol(w[1].c_str()));
    depth = std::atoi(w[0].c_str());
}

EngineReply CecpDriver::handle(const std::string& line) {
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return {};
    const std::string& first = w[0];
    EngineReply claim;
    if (first == "move" && w.size() > 1)
        return readMove(w[1]);
    if (first == "resign" || (first == "1-0" && side == Black) || (first == "0-1" && side == White))
        claim.kind = EngineReply::Kind::Resign;  // a claim of its own loss resigns too
    else if (first == "feature")
        answerFeatures(line);
    else if (first == "Illegal" && w.size() > 1 && w[1].rfind("move", 0) == 0)
        link.fault(FaultKind::Protocol, "refused a legal move: " + line);
    else if (std::isdigit(static_cast<unsigned char>(first[0])))
        readThinking(w);
    // Anything else (other claims, draw offers, tellics, comments, errors) leaves the game as
    // it is: the referee ends games by the rules.
    return claim;
}

void CecpDriver::hurry() {
    if (link.send("?") && link.awaitReply(now() + config.hangTimeout) == EngineLink::Wait::Timeout)
        link.fault(FaultKind::Hang, "hangs: no move after \"?\"");
}

void CecpDriver::endGame(const std::string& result, const std::string& reason) {
    link.send("result " + result + " {" + reason + "}");
    link.send("quit");
}
