// Everything between `go` and `bestmove` that is not the tree search itself: iterative
// deepening with aspiration windows and MultiPV, contempt, strength limitation, the main
// thread's stop decisions and the report of the best move.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "board/move_text.h"
#include "board/movegen.h"
#include "nnue/nnue.h"
#include "platform/clock.h"
#include "platform/sync_output.h"
#include "search/info_output.h"
#include "search/perft.h"
#include "search/search.h"
#include "search/strength_limit.h"
#include "search/thread.h"
#include "search/time_manager.h"
#include "search/transposition_table.h"

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Contempt in internal units from White's side of the board; the evaluation adds it for White.
Score contemptScore(int ct, Color us) {
    const Score s = makeScore(ct, ct / 2);
    return us == White ? s : -s;
}

// The first two moves of the line to report: appends the table's reply when the search did
// not return one (a fail high at the root leaves the line one move long).
bool extractPonderMove(RootMove& rootMove, Position& pos) {
    if (rootMove.pv.size() == 1 && rootMove.pv[0] != NoMove) {
        PositionState st;
        pos.makeMove(rootMove.pv[0], st);
        bool found;
        TranspositionEntry* tte = TT.probe(pos.key(), found);
        if (found) {
            const Move reply = tte->move();
            if (MoveList(pos).contains(reply))
                rootMove.pv.push_back(reply);
        }
        pos.unmakeMove(rootMove.pv[0]);
    }
    return rootMove.pv.size() > 1;
}

// One generator for the whole program, used by the main thread only.
RandomGenerator& weakeningRandom() {
    static RandomGenerator random{std::uint64_t(now())};
    return random;
}

void printPvLines(const Thread& thread, Depth depth, Value alpha, Value beta) {
    std::cout << SyncOutput::Lock << pvLines(thread, depth, alpha, beta) << std::endl << SyncOutput::Unlock;
}

}  // namespace

void Thread::search() {
    iterativeDeepening();
}

void MainThread::search() {
    const SearchLimits& limits = Threads.limits;
    const SearchOptions& options = Threads.options();

    if (limits.perft) {
        nodes = rootPerft(rootPosition, limits.perft, Threads.stop);
        return;
    }

    const Color us = rootPosition.sideToMove();
    Time.init(Threads.limits, us, rootPosition.gamePly(), options);
    TT.newSearch();
    Eval::NNUE::verifyNetwork(options.useNnue, options.evalFile);

    if (rootMoves.empty()) {
        rootMoves.emplace_back(NoMove);
        std::cout << SyncOutput::Lock << "info depth 0 score "
                  << scoreText(rootPosition.checkers() ? -MateValue : DrawValue) << std::endl
                  << SyncOutput::Unlock;
    } else {
        Threads.startHelpers();
        iterativeDeepening();
    }

    // The protocol forbids a bestmove before "stop" or "ponderhit" in these modes.
    Threads.waitForStopOrPonderhit(limits.infinite);

    Threads.stop = true;
    Threads.waitForHelpers();

    if (limits.nodesPerMillisecond)
        Time.availableNodes += limits.inc[us] - std::int64_t(Threads.totalNodes());

    Thread* best = this;
    if (options.multiPv == 1 && !limits.depth && options.skillLevel >= FullStrengthLevel && !options.limitStrength &&
        rootMoves[0].pv[0] != NoMove)
        best = Threads.bestThread();

    previousBestScore = best->rootMoves[0].score;

    if (best != this)
        printPvLines(*best, best->completedDepth, -InfiniteValue, InfiniteValue);

    RootMove& reported = best->rootMoves[0];
    const bool chess960 = rootPosition.chess960();
    std::cout << SyncOutput::Lock << "bestmove " << moveToText(reported.pv[0], chess960);
    if (extractPonderMove(reported, rootPosition))
        std::cout << " ponder " << moveToText(reported.pv[1], chess960);
    std::cout << std::endl << SyncOutput::Unlock;
}

void MainThread::checkTime() {
    if (--checkCountdown > 0)
        return;

    const SearchLimits& limits = Threads.limits;
    // A small node limit is checked more often, so that it is not overshot by much.
    checkCountdown = limits.nodes ? int(std::min<std::int64_t>(1024, limits.nodes / 1024)) : 1024;

    const TimePoint elapsed = Time.elapsed(Threads.totalNodes());

    // A ponder search is never stopped by its limits.
    if (ponder)
        return;

    if ((limits.usesTimeManagement() && (elapsed > Time.maximum() - 10 || stopWhenPonderhit)) ||
        (limits.movetime && elapsed >= limits.movetime) ||
        (limits.nodes && Threads.totalNodes() >= std::uint64_t(limits.nodes)))
        Threads.stop = true;
}

void Thread::iterativeDeepening() {
    // Seven frames before the root let the search read frames up to seven plies back.
    SearchFrame frames[MaxPly + 10];
    SearchFrame* frame = frames + 7;
    Move pv[MaxPly + 1];
    std::memset(static_cast<void*>(frame - 7), 0, 10 * sizeof(SearchFrame));
    for (int i = 7; i > 0; --i)
        (frame - i)->pairHistory = histories.nullMoveTable();
    frame->pv = pv;

    MainThread* mainThread = index == 0 ? static_cast<MainThread*>(this) : nullptr;
    const SearchLimits& limits = Threads.limits;
    const SearchOptions& options = Threads.options();
    const Color us = rootPosition.sideToMove();

    Value bestValue = -InfiniteValue, delta = -InfiniteValue;
    Value alpha = -InfiniteValue, beta = InfiniteValue;
    Move lastBestMove = NoMove;
    Depth lastBestMoveDepth = 0;
    double timeReduction = 1.0, totalBestMoveChanges = 0.0;
    int iterIndex = 0;

    if (mainThread)
        std::fill(std::begin(mainThread->iterationScores), std::end(mainThread->iterationScores),
                  mainThread->previousBestScore == InfiniteValue ? DrawValue : mainThread->previousBestScore);

    // The root is now two plies further into the game.
    for (int ply : {2, 3}) {
        std::copy(std::begin(histories.shallowPlyHistory[ply]), std::end(histories.shallowPlyHistory[ply]),
                  std::begin(histories.shallowPlyHistory[ply - 2]));
        for (auto& entry : histories.shallowPlyHistory[ply])
            entry = 0;
    }

    std::size_t lines = std::size_t(std::max(options.multiPv, 1));
    const int level = strengthLevel(options, RandomGenerator(std::uint64_t(now())).next());
    const bool limitedStrength = level < FullStrengthLevel;
    if (limitedStrength)
        lines = std::max<std::size_t>(lines, 4);
    lines = std::min(lines, rootMoves.size());
    Move weakerMove = NoMove;

    ttHitRate = 2097152;

    // Contempt: how much a draw is worse than an even position for the side to move at the root.
    int ct = options.contempt * PawnValueEg / 100;
    if (limits.infinite || options.analyseMode) {
        if (equalsIgnoringCase(options.analysisContempt, "Off"))
            ct = 0;
        else if ((equalsIgnoringCase(options.analysisContempt, "White") && us == Black) ||
                 (equalsIgnoringCase(options.analysisContempt, "Black") && us == White))
            ct = -ct;
    }
    evalCaches.contempt = contemptScore(ct, us);

    int searchAgainCount = 0;

    while (++rootDepth < MaxPly && !Threads.stop && !(mainThread && limits.depth && rootDepth > limits.depth)) {
        if (mainThread)
            totalBestMoveChanges /= 2;

        for (RootMove& rootMove : rootMoves)
            rootMove.previousScore = rootMove.score;

        std::size_t pvFirst = 0;
        multiPvLast = 0;

        // Time is nearly up: search the next iteration again at the depth just completed.
        if (!Threads.deepenNextIteration)
            searchAgainCount++;

        for (multiPvIndex = 0; multiPvIndex < lines && !Threads.stop; ++multiPvIndex) {
            // A MultiPV line never leaves its group of equal tablebase rank.
            if (multiPvIndex == multiPvLast) {
                pvFirst = multiPvLast;
                for (multiPvLast++; multiPvLast < rootMoves.size(); multiPvLast++)
                    if (rootMoves[multiPvLast].tbRank != rootMoves[pvFirst].tbRank)
                        break;
            }

            selectiveDepth = 0;

            if (rootDepth >= 4) {
                const Value prev = rootMoves[multiPvIndex].previousScore;
                delta = Value(17);
                alpha = std::max(prev - delta, -InfiniteValue);
                beta = std::min(prev + delta, InfiniteValue);

                // More contempt when ahead, less when behind.
                const int dct = ct + (113 - ct / 2) * prev / (std::abs(prev) + 147);
                evalCaches.contempt = contemptScore(dct, us);
            }

            failHighCount = 0;
            while (true) {
                const Depth adjustedDepth = std::max(1, rootDepth - failHighCount - searchAgainCount);
                bestValue = alphaBeta<PvNode>(*this, rootPosition, frame, alpha, beta, adjustedDepth, false);

                // Unsearched moves keep their previous score and order, so sorting is safe
                // even after a stop.
                std::stable_sort(rootMoves.begin() + multiPvIndex, rootMoves.begin() + multiPvLast);

                if (Threads.stop)
                    break;

                if (mainThread && lines == 1 && (bestValue <= alpha || bestValue >= beta) &&
                    Time.elapsed(Threads.totalNodes()) > 3000)
                    printPvLines(*this, rootDepth, alpha, beta);

                if (bestValue <= alpha) {
                    beta = Value((alpha + beta) / 2);
                    alpha = std::max(bestValue - delta, -InfiniteValue);
                    failHighCount = 0;
                    if (mainThread)
                        mainThread->stopWhenPonderhit = false;
                } else if (bestValue >= beta) {
                    beta = std::min(bestValue + delta, InfiniteValue);
                    ++failHighCount;
                } else
                    break;

                delta += delta / 4 + 5;
            }

            std::stable_sort(rootMoves.begin() + pvFirst, rootMoves.begin() + multiPvIndex + 1);

            if (mainThread &&
                (Threads.stop || multiPvIndex + 1 == lines || Time.elapsed(Threads.totalNodes()) > 3000))
                printPvLines(*this, rootDepth, alpha, beta);
        }

        if (!Threads.stop)
            completedDepth = rootDepth;

        if (rootMoves[0].pv[0] != lastBestMove) {
            lastBestMove = rootMoves[0].pv[0];
            lastBestMoveDepth = rootDepth;
        }

        if (limits.mate && bestValue >= MateInMaxPly && MateValue - bestValue <= 2 * limits.mate)
            Threads.stop = true;

        if (!mainThread)
            continue;

        if (limitedStrength && rootDepth == level + 1)
            weakerMove = pickWeakerMove(rootMoves, level, lines, weakeningRandom());

        if (limits.usesTimeManagement() && !Threads.stop && !mainThread->stopWhenPonderhit) {
            double fallingEval = (318 + 6 * (mainThread->previousBestScore - bestValue) +
                                  6 * (mainThread->iterationScores[iterIndex] - bestValue)) /
                                 825.0;
            fallingEval = std::clamp(fallingEval, 0.5, 1.5);

            // A best move that has held for many iterations needs less time.
            timeReduction = lastBestMoveDepth + 9 < completedDepth ? 1.92 : 0.95;
            const double reduction = (1.47 + mainThread->lastTimeReduction) / (2.32 * timeReduction);

            for (auto& thread : Threads) {
                totalBestMoveChanges += double(thread->bestMoveChangeCount.load());
                thread->bestMoveChangeCount = 0;
            }
            const double instability = 1 + 2 * totalBestMoveChanges / double(Threads.size());

            double totalTime = double(Time.optimum()) * fallingEval * reduction * instability;
            if (rootMoves.size() == 1)
                totalTime = std::min(500.0, totalTime);

            const double elapsed = double(Time.elapsed(Threads.totalNodes()));
            if (elapsed > totalTime) {
                // While pondering the answer must wait for "ponderhit".
                if (mainThread->ponder)
                    mainThread->stopWhenPonderhit = true;
                else
                    Threads.stop = true;
            } else if (Threads.deepenNextIteration && !mainThread->ponder && elapsed > totalTime * 0.58)
                Threads.deepenNextIteration = false;
            else
                Threads.deepenNextIteration = true;
        }

        mainThread->iterationScores[iterIndex] = bestValue;
        iterIndex = (iterIndex + 1) & 3;
    }

    if (!mainThread)
        return;

    mainThread->lastTimeReduction = timeReduction;

    if (limitedStrength) {
        if (weakerMove == NoMove)
            weakerMove = pickWeakerMove(rootMoves, level, lines, weakeningRandom());
        std::swap(rootMoves[0], *std::find(rootMoves.begin(), rootMoves.end(), weakerMove));
    }
}
