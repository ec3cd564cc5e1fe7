// Plays training games: random opening, one fixed-limit search per ply, adjudication.
#include "game_player.h"

#include <cstdlib>
#include <deque>
#include <iostream>

#include "adjudication.h"
#include "board/bitboard.h"
#include "board/movegen.h"
#include "platform/clock.h"
#include "search/engine.h"
#include "start_positions.h"
#include "tablebases/tablebases.h"

namespace {

class GeneratorListener final : public SearchListener {
public:
    void onPvLines(const std::vector<PvLine>&) override {}
    void onNoLegalMoves(Value) override {}
    void onCurrentMove(const CurrentMove&) override {}
    void onBestMove(const BestMove&) override {}
    void onPerftMove(Move, std::uint64_t, bool) override {}
    void onPerftTotal(std::uint64_t, bool) override {}
    void onPerftRefused(Depth, Depth) override {}
    void onEvaluationInUse(bool, const std::string&) override {}
    void onTablebasesFound(std::size_t) override {}
    void onNetworkMissing(const std::string& evalFile, const std::string& why) override {
        std::cerr << "datagen: the network " << evalFile << " is not loaded: " << why << std::endl;
    }
    void onDamagedTable(const std::string& path, Tablebases::TableDamage) override {
        std::cerr << "datagen: the tablebase file " << path << " is damaged and left unused" << std::endl;
    }
};

using Training::GameRecord;
using Training::GameResult;
using Training::PlyRecord;

// Internal values of a centipawn setting (the engine prints value * 100 / PawnValueEg).
int centipawnsToValue(int cp) { return cp * PawnValueEg / 100; }

// The game so far, kept as a start FEN and its moves so that each search gets the full history
// (repetitions) in a state list of its own, which the pool takes over.
class GameBoard {
public:
    GameBoard(const std::string& fen, bool chess960) : fen(fen), chess960(chess960) { rebuild(); }

    Position& position() { return pos; }
    PositionStateListPtr takeStates() {
        PositionStateListPtr handed = std::move(states);
        rebuild();
        return handed;
    }
    void play(Move m) {
        moves.push_back(m);
        states->emplace_back();
        pos.makeMove(m, states->back());
        keys.push_back(pos.key());
    }
    const std::vector<Key>& positionKeys() const { return keys; }

private:
    void rebuild() {
        states = std::make_unique<PositionStateList>(1);
        pos.setFromFen(fen, chess960, &states->back(), nullptr);
        keys.assign(1, pos.key());
        for (Move m : moves) {
            states->emplace_back();
            pos.makeMove(m, states->back());
            keys.push_back(pos.key());
        }
    }

    std::string fen;
    bool chess960;
    std::vector<Move> moves;
    PositionStateListPtr states;
    std::vector<Key> keys;
    Position pos;
};

struct SearchResult {
    Move best;
    Value score;
};

SearchResult search(Engine& engine, GameBoard& board, const GeneratorSettings& settings) {
    SearchLimits limits;
    limits.nodes = settings.nodes;
    limits.depth = settings.depth;
    limits.startTime = now();
    SearchOptions options;
    options.contempt = 0;  // scores must not carry a preference for the engine's own side
    options.useNnue = !settings.networkFile.empty();
    if (options.useNnue)
        options.evalFile = settings.networkFile;
    PositionStateListPtr states = board.takeStates();
    engine.threads.startSearch(board.position(), states, limits, options, false, generatorListener());
    engine.threads.waitForSearchFinished();
    const RootMove& best = engine.threads.main()->rootMoves[0];
    // A last iteration cut short leaves the move's earlier score.
    Value score = best.score != -InfiniteValue ? best.score : best.previousScore;
    return {best.pv[0], score};
}

}  // namespace

SearchListener& generatorListener() {
    static GeneratorListener listener;
    return listener;
}

namespace {

// A random legal opening; false when it ran into a finished game.
bool playRandomOpening(GameBoard& board, RandomGenerator& rng, int plies) {
    for (int i = 0; i < plies; ++i) {
        MoveList legal(board.position());
        if (legal.size() == 0)
            return false;
        board.play(*(legal.begin() + rng.next() % legal.size()));
    }
    return MoveList(board.position()).size() > 0;
}

GameResult winnerFor(Color c) { return c == White ? GameResult::WhiteWins : GameResult::BlackWins; }

GameResult ruleResult(const GameEnd& end) {
    return end.outcome == GameOutcome::WhiteWins   ? GameResult::WhiteWins
           : end.outcome == GameOutcome::BlackWins ? GameResult::BlackWins
                                                   : GameResult::Draw;
}

// The tablebases' verdict on a position they cover; false when they do not.
bool tablebaseResult(Tablebases::Registry& tables, Position& pos, GameResult& result) {
    if (pos.countAll() > tables.largestTableSize() || pos.canCastle(AnyCastling))
        return false;
    Tablebases::ProbeState state;
    const Tablebases::WdlScore wdl = Tablebases::probeWdl(tables, pos, &state);
    if (state == Tablebases::ProbeFailed)
        return false;
    const Color us = pos.sideToMove();
    result = wdl == Tablebases::WdlWin ? winnerFor(us) : wdl == Tablebases::WdlLoss ? winnerFor(~us) : GameResult::Draw;
    return true;
}

// Adjudication on the run of recent scores (each the mover's), from White's point of view.
class ScoreAdjudicator {
public:
    explicit ScoreAdjudicator(const GeneratorSettings& s)
        : resign(centipawnsToValue(s.resignScore)), draw(centipawnsToValue(s.drawScore)), settings(s) {}

    // True when the game is decided after this score; `result` then holds the verdict.
    bool record(Value moverScore, Color mover, int gamePly, GameResult& result) {
        const int white = mover == White ? moverScore : -moverScore;
        winningRun = std::abs(white) >= resign && (winningRun == 0 || (white > 0) == whiteAhead) ? winningRun + 1
                     : std::abs(white) >= resign                                               ? 1
                                                                                               : 0;
        whiteAhead = white > 0;
        drawnRun = std::abs(white) <= draw ? drawnRun + 1 : 0;
        if (winningRun >= settings.resignPlies) {
            result = whiteAhead ? GameResult::WhiteWins : GameResult::BlackWins;
            return true;
        }
        if (drawnRun >= settings.drawPlies && gamePly >= settings.drawFromPly) {
            result = GameResult::Draw;
            return true;
        }
        return false;
    }

private:
    int resign, draw;
    const GeneratorSettings& settings;
    int winningRun = 0, drawnRun = 0;
    bool whiteAhead = false;
};

}  // namespace

GameRecord playTrainingGame(Engine& engine, const GeneratorSettings& settings, std::int64_t gameIndex) {
    RandomGenerator rng(mixSeed(settings.seed, std::uint64_t(gameIndex)));

    // Step 1: an opening whose first search lies within the start bound.
    for (;;) {
        const bool chess960 = int(rng.next() % 100) < settings.chess960Percent;
        const std::string startFen = chess960 ? randomChess960Fen(rng.next()) : StartFen;
        const int span = settings.maxRandomPlies - settings.minRandomPlies + 1;
        GameBoard opening(startFen, chess960);
        if (!playRandomOpening(opening, rng, settings.minRandomPlies + int(rng.next() % std::uint64_t(span))))
            continue;

        GameRecord game;
        game.startFen = opening.position().toFen();
        game.flags = chess960 ? Training::FlagChess960 : 0;
        GameBoard board(game.startFen, chess960);
        engine.threads.forgetLearnt();  // the worker loaded the tablebases once
        SearchResult first = search(engine, board, settings);
        if (std::abs(first.score) > centipawnsToValue(settings.startBound))
            continue;

        // Step 2: play on until the rules, the scores, the tablebases or the cap end it.
        ScoreAdjudicator adjudicator(settings);
        for (SearchResult result = first;; result = search(engine, board, settings)) {
            Position& pos = board.position();
            game.plies.push_back({result.best, std::int16_t(result.score)});
            if (adjudicator.record(result.score, pos.sideToMove(), int(game.plies.size()), game.result))
                return game;
            board.play(result.best);
            const GameEnd end = adjudicate(board.position(), board.positionKeys());
            if (end.outcome != GameOutcome::Ongoing) {
                game.result = ruleResult(end);
                return game;
            }
            if (tablebaseResult(engine.tablebases, board.position(), game.result))
                return game;
            if (int(game.plies.size()) >= settings.plyCap) {
                game.result = GameResult::Draw;
                return game;
            }
        }
    }
}
