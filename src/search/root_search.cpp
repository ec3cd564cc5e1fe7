// Everything between `go` and `bestmove` that is not the tree search itself: iterative
// deepening with aspiration windows and MultiPV, contempt, strength limitation, the main
// thread's stop decisions and the report of the best move.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "board/movegen.h"
#include "nnue/nnue.h"
#include "platform/clock.h"
#include "search/engine.h"
#include "search/info_output.h"
#include "search/perft.h"
#include "search/search.h"
#include "search/search_tuning.h"
#include "search/strength_limit.h"
#include "search/thread.h"
#ifdef CORVATINE_CLUSTER
#include <optional>

#include "platform/cluster.h"
#include "search/cluster_search.h"
#endif

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Contempt in internal units from White's side of the board; the evaluation adds it for White.
Score contemptScore(int ct, Color us) {
    const Score s = makeScore(ct, ct / SearchTuning::ContemptEndgameDivisor);
    return us == White ? s : -s;
}

// How much a draw is worse than an even position for the side to move at the root, from the
// option (in centipawns) and, in analysis, for the side "Analysis Contempt" names.
int rootContempt(const SearchOptions& options, const SearchLimits& limits, Color us) {
    int ct = options.contempt * PawnValueEg / SearchTuning::ContemptUnit;
    if (limits.infinite || options.analyseMode) {
        if (equalsIgnoringCase(options.analysisContempt, "Off"))
            ct = 0;
        else if ((equalsIgnoringCase(options.analysisContempt, "White") && us == Black) ||
                 (equalsIgnoringCase(options.analysisContempt, "Black") && us == White))
            ct = -ct;
    }
    return ct;
}

// More contempt when ahead, less when behind, by the line's previous score.
int dynamicContempt(int ct, Value previousScore) {
    using namespace SearchTuning;
    return ct + (DynamicContemptBase - ct / DynamicContemptDivisor) * previousScore /
                    (std::abs(previousScore) + DynamicContemptScale);
}

// A move of each side between one search and the next.
constexpr int PliesPerMove = 2;

// The root is now a move further into the game: the first plies' history moves up by two.
void shiftShallowPlyHistory(HistoryTables& histories) {
    for (int ply = PliesPerMove; ply < ShallowPlyHistoryPlies; ++ply) {
        std::copy(std::begin(histories.shallowPlyHistory[ply]), std::end(histories.shallowPlyHistory[ply]),
                  std::begin(histories.shallowPlyHistory[ply - PliesPerMove]));
        for (auto& entry : histories.shallowPlyHistory[ply])
            entry = 0;
    }
}

// The first two moves of the line to report: appends the table's reply when the search did
// not return one (a fail high at the root leaves the line one move long).
bool extractPonderMove(RootMove& rootMove, Position& pos, TranspositionTable& table) {
    if (rootMove.pv.size() == 1 && rootMove.pv[0] != NoMove) {
        PositionState st;
        pos.makeMove(rootMove.pv[0], st);
        bool found;
        TranspositionEntry* tte = table.probe(pos.key(), found);
        if (found) {
            const Move reply = tte->move();
            if (MoveList(pos).contains(reply))
                rootMove.pv.push_back(reply);
        }
        pos.unmakeMove(rootMove.pv[0]);
    }
    return rootMove.pv.size() > 1;
}

void reportPvLines(const Thread& thread, Depth depth, Value alpha, Value beta) {
    thread.engine().threads.listener().onPvLines(pvLines(thread, depth, alpha, beta));
}

}  // namespace

void Thread::search() {
    iterativeDeepening();
}

void MainThread::search() {
    ThreadPool& pool = engine().threads;
    TimeManager& time = engine().time;
    const SearchLimits& limits = pool.limits;
    const SearchOptions& options = pool.options();

    if (limits.perft) {
        nodes = rootPerft(rootPosition, limits.perft, pool.stop, pool.listener());
        return;
    }

    // Without the network it needs the engine cannot search: the report tells its command loop,
    // which decides what follows; the search ends without a move.
    if (!Eval::NNUE::verifyNetwork(engine().network, options.useNnue, options.evalFile, pool.listener()))
        return;

    const Color us = rootPosition.sideToMove();
    time.init(pool.limits, us, rootPosition.gamePly(), options);
    engine().tt.newSearch();
#ifdef CORVATINE_CLUSTER
    std::optional<ClusterSearch::SearchRounds> rounds;
    if (Cluster::size() > 1)
        rounds.emplace(engine());
#endif

    if (rootMoves.empty()) {
        rootMoves.emplace_back(NoMove);
        pool.listener().onNoLegalMoves(rootPosition.checkers() ? -MateValue : DrawValue);
    } else {
        pool.startHelpers();
        iterativeDeepening();
    }

    // The search has ended, by its own limits or a stop: the helpers end with it, even where
    // the protocol makes the answer wait for "stop" or "ponderhit".
    pool.stop = true;
    pool.waitForHelpers();
    pool.waitForStopOrPonderhit(limits.infinite);

    if (limits.nodesPerMillisecond)
        time.availableNodes += limits.inc[us] - std::int64_t(pool.totalNodes());

    Thread* best = this;
    const bool vote = options.multiPv == 1 && !limits.depth && options.skillLevel >= FullStrengthLevel &&
                      !options.limitStrength && rootMoves[0].pv[0] != NoMove;
    if (vote)
        best = pool.bestThread();
    bool reportBest = best != this;
#ifdef CORVATINE_CLUSTER
    if (rounds && vote && Cluster::isLeader())
        reportBest |= engine().cluster.voteOverRanks(*best);
#endif

    previousBestScore = best->rootMoves[0].score;

    if (reportBest)
        reportPvLines(*best, best->completedDepth, -InfiniteValue, InfiniteValue);

    RootMove& reported = best->rootMoves[0];
    const Move ponderMove = extractPonderMove(reported, rootPosition, engine().tt) ? reported.pv[1] : NoMove;
    pool.listener().onBestMove({reported.pv[0], ponderMove, rootPosition.chess960()});
#ifdef CORVATINE_CLUSTER
    // After the answer: waiting for the other ranks to finish costs the clock nothing.
    if (rounds)
        rounds->finish();
#endif
}

void MainThread::checkTime() {
    if (--checkCountdown > 0)
        return;

    ThreadPool& pool = engine().threads;
    TimeManager& time = engine().time;
    const SearchLimits& limits = pool.limits;
    // A small node limit is checked more often, so that it is not overshot by much.
    checkCountdown = limits.nodes ? int(std::min<std::int64_t>(ClockCheckNodes, limits.nodes / NodeLimitChecks))
                                  : ClockCheckNodes;

    const TimePoint elapsed = time.elapsed(pool.totalNodes());

    // A ponder search is never stopped by its limits.
    if (ponder)
        return;

    // No limit stops the first iteration: a move played without one is the first legal move,
    // however little time is left, while depth 1 takes well under a millisecond.
    if (completedDepth == 0)
        return;
    if ((limits.usesTimeManagement() && (elapsed > time.maximum() - MaximumMarginMs || stopWhenPonderhit)) ||
        (limits.movetime && elapsed >= limits.movetime) ||
        (limits.nodes && pool.totalNodes() >= std::uint64_t(limits.nodes)))
        pool.stop = true;
}

void Thread::iterativeDeepening() {
    ThreadPool& pool = engine().threads;
    TimeManager& time = engine().time;
    SearchFrame frames[FrameCount];
    SearchFrame* frame = frames + FramesBeforeRoot;
    Move pv[MaxPly + 1];
    std::memset(static_cast<void*>(frame - FramesBeforeRoot), 0, FramesCleared * sizeof(SearchFrame));
    for (int i = FramesBeforeRoot; i > 0; --i)
        (frame - i)->pairHistory = histories.nullMoveTable();
    frame->pv = pv;

    MainThread* mainThread = index == 0 ? static_cast<MainThread*>(this) : nullptr;
    const SearchLimits& limits = pool.limits;
    const SearchOptions& options = pool.options();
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
    shiftShallowPlyHistory(histories);

    std::size_t lines = std::size_t(std::max(options.multiPv, 1));
    const int level = strengthLevel(options, RandomGenerator(std::uint64_t(now())).next());
    const bool limitedStrength = level < FullStrengthLevel;
    if (limitedStrength)
        lines = std::max<std::size_t>(lines, WeakenedSearchLines);
    lines = std::min(lines, rootMoves.size());
    Move weakerMove = NoMove;

    ttHitRate = SearchTuning::HitRateStart;
    evalCaches.startLine(rootPosition);
    const int ct = rootContempt(options, limits, us);
    evalCaches.contempt = contemptScore(ct, us);
    int searchAgainCount = 0;

    while (++rootDepth < MaxPly && !pool.stop && !(mainThread && limits.depthBound() && rootDepth > limits.depthBound())) {
        if (mainThread)
            totalBestMoveChanges /= SearchTuning::BestMoveChangeDecay;
        for (RootMove& rootMove : rootMoves)
            rootMove.previousScore = rootMove.score;

        std::size_t pvFirst = 0;
        multiPvLast = 0;

        // Time is nearly up: search the next iteration again at the depth just completed.
        if (!pool.deepenNextIteration)
            searchAgainCount++;

        for (multiPvIndex = 0; multiPvIndex < lines && !pool.stop; ++multiPvIndex) {
            // A MultiPV line never leaves its group of equal tablebase rank.
            if (multiPvIndex == multiPvLast) {
                pvFirst = multiPvLast;
                for (multiPvLast++; multiPvLast < rootMoves.size(); multiPvLast++)
                    if (rootMoves[multiPvLast].tbRank != rootMoves[pvFirst].tbRank)
                        break;
            }

            selectiveDepth = 0;
            if (rootDepth >= SearchTuning::AspirationMinDepth) {
                const Value prev = rootMoves[multiPvIndex].previousScore;
                delta = Value(SearchTuning::AspirationDelta);
                alpha = std::max(prev - delta, -InfiniteValue);
                beta = std::min(prev + delta, InfiniteValue);
                evalCaches.contempt = contemptScore(dynamicContempt(ct, prev), us);
            }

            bestValue = aspirationSearch(frame, alpha, beta, delta, lines, searchAgainCount);
            std::stable_sort(rootMoves.begin() + pvFirst, rootMoves.begin() + multiPvIndex + 1);

            if (mainThread &&
                (pool.stop || multiPvIndex + 1 == lines || time.elapsed(pool.totalNodes()) > ReportDelayMs))
                reportPvLines(*this, rootDepth, alpha, beta);
        }

        if (!pool.stop) {
            completedDepth = rootDepth;
            if (mainThread)
                pool.iterationCompleted();
#ifdef CORVATINE_CLUSTER
            if (mainThread)
                engine().cluster.publishResult(*this);
#endif
        }

        if (rootMoves[0].pv[0] != lastBestMove) {
            lastBestMove = rootMoves[0].pv[0];
            lastBestMoveDepth = rootDepth;
        }

        if (limits.mate && bestValue >= MateInMaxPly && MateValue - bestValue <= PliesPerMove * limits.mate)
            pool.stop = true;

        if (!mainThread)
            continue;

        if (limitedStrength && rootDepth == level + 1) {
            weakerMove = pickWeakerMove(rootMoves, level, lines, mainThread->weakeningRandom);
            // The move is chosen: deeper iterations would only spend the clock, and a level
            // that keeps thinking plays the stronger the longer the game's clock. Analysis
            // (infinite) keeps deepening for the user; a ponder search waits for its ponderhit.
            if (!limits.infinite)
                break;
        }

        if (limits.usesTimeManagement() && !pool.stop && !mainThread->stopWhenPonderhit)
            timeReduction = mainThread->manageTime(bestValue, mainThread->iterationScores[iterIndex],
                                                   lastBestMoveDepth, totalBestMoveChanges);

        mainThread->iterationScores[iterIndex] = bestValue;
        iterIndex = (iterIndex + 1) % std::size(mainThread->iterationScores);
    }

    if (!mainThread)
        return;

    mainThread->lastTimeReduction = timeReduction;

    if (limitedStrength) {
        if (weakerMove == NoMove)
            weakerMove = pickWeakerMove(rootMoves, level, lines, mainThread->weakeningRandom);
        std::swap(rootMoves[0], *std::find(rootMoves.begin(), rootMoves.end(), weakerMove));
    }
}

Value Thread::aspirationSearch(SearchFrame* frame, Value& alpha, Value& beta, Value& delta, std::size_t lines,
                               int searchAgainCount) {
    const ThreadPool& pool = engine().threads;
    const TimeManager& time = engine().time;
    MainThread* mainThread = index == 0 ? static_cast<MainThread*>(this) : nullptr;
    failHighCount = 0;
    while (true) {
        const Depth adjustedDepth = std::max(1, rootDepth - failHighCount - searchAgainCount);
        const Value bestValue = alphaBeta<PvNode>(*this, rootPosition, frame, alpha, beta, adjustedDepth, false);

        // Unsearched moves keep their previous score and order, so sorting is safe even after a stop.
        std::stable_sort(rootMoves.begin() + multiPvIndex, rootMoves.begin() + multiPvLast);

        if (pool.stop)
            return bestValue;

        if (mainThread && lines == 1 && (bestValue <= alpha || bestValue >= beta) &&
            time.elapsed(pool.totalNodes()) > ReportDelayMs)
            reportPvLines(*this, rootDepth, alpha, beta);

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
            return bestValue;

        delta += delta / SearchTuning::AspirationGrowthDivisor + SearchTuning::AspirationGrowthStep;
    }
}

double MainThread::manageTime(Value bestValue, Value earlierScore, Depth lastBestMoveDepth,
                              double& totalBestMoveChanges) {
    ThreadPool& pool = engine().threads;
    TimeManager& time = engine().time;
    for (auto& thread : pool) {
        totalBestMoveChanges += double(thread->bestMoveChangeCount.load());
        thread->bestMoveChangeCount = 0;
    }
    const IterationBudget budget =
        time.budgetAfter({bestValue, rootMoves[0].score, previousBestScore, earlierScore, lastBestMoveDepth,
                          completedDepth, lastTimeReduction, totalBestMoveChanges, pool.size(), rootMoves.size()});

    const double elapsed = double(time.elapsed(pool.totalNodes()));
    if (budget.mateProven || elapsed > budget.totalTime) {
        // While pondering the answer must wait for "ponderhit".
        if (ponder)
            stopWhenPonderhit = true;
        else
            pool.stop = true;
    } else if (pool.deepenNextIteration && !ponder && elapsed > budget.totalTime * TimeManager::DeepenShare)
        pool.deepenNextIteration = false;
    else
        pool.deepenNextIteration = true;
    return budget.timeReduction;
}
