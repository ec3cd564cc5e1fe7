/*
 * Checks how the search's move statistics learn from results: the size of a bonus, the bounded
 * update of one entry, and which tables a best move changes. The fixture plays real moves into a
 * row of search frames, each pointing at the pair table of its own move, so that updates looking
 * several plies back find something to change. The tests then call the update functions on the
 * current frame and read single cells. Tables and frames are shared within a test and keep what
 * was learnt, so loops over cases either call SetUp again or zero the cells they read.
 */
#include "search/history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "board/move_text.h"
#include "search/search_frame.h"

namespace {

TEST(HistoryBonus, GrowsQuadraticallyThenDropsBeyondDepthThirteen) {
    // The values up to depth 13 lie on 17 d^2 + 134 d - 134: for depth 2 that is 68 + 268 - 134 =
    // 202. Depths 14 and 40 both give the flat 29.
    const std::pair<Depth, int> cases[] = {{1, 17}, {2, 202}, {5, 961}, {13, 4481}, {14, 29}, {40, 29}};
    for (auto [depth, bonus] : cases)
        EXPECT_EQ(historyBonus(depth), bonus) << depth;
}

TEST(HistoryEntry, ApplyBonusStaysWithinTheDivisor) {
    struct Case {
        int start, bonus, expected;
    };
    // The results follow start + bonus - start * |bonus| / 10692. From 10000 a bonus of 10692
    // gives 10000 + 10692 - 10000 = 10692, and an entry already at the limit loses exactly what it
    // gains.
    const Case cases[] = {
        {0, 100, 100},
        {10692, 4481, 10692},
        {-10692, -4481, -10692},
        {5000, -2000, 2065},   // 5000 - 2000 - 935 (truncated)
        {-5000, 2000, -2065},  // truncation toward zero on the negative side
        {10000, 10692, 10692},
    };
    for (const Case& c : cases) {
        HistoryEntry<HistoryDivisor> e;
        e = c.start;
        e.applyBonus(c.bonus);
        EXPECT_EQ(int(e), c.expected) << c.start << " " << c.bonus;
    }
    HistoryEntry<PairHistoryDivisor> e;
    e = 0;
    // The nearer the entry comes to the divisor, the closer the part taken away is to the bonus,
    // so growth fades out. The bound is asserted after each step to catch an overshoot that later
    // steps would pull back.
    for (int i = 0; i < 1000; ++i) {
        e.applyBonus(historyBonus(13));
        ASSERT_LE(int(e), PairHistoryDivisor);
    }
    EXPECT_GT(int(e), PairHistoryDivisor - 10);
}

// A position reached by playing `moves` from `fen`, with frames whose earlier plies hold
// those moves and point at distinct pair tables.
class HistoryTest : public ::testing::Test {
protected:
    // Besides running before each test, this is called again by tests that loop over cases and
    // need cleared tables and frames. Frames without a real move point at the null-move table, so
    // looking back past the played moves still meets a valid table.
    void SetUp() override {
        tables = std::make_unique<HistoryTables>();
        tables->clearHistories();
        for (SearchFrame& f : frames) {
            f = SearchFrame{};
            f.currentMove = NoMove;
            f.pairHistory = tables->nullMoveTable();
        }
        // Seven frames lie before this one, so a test can look back, and setUp can play, at most
        // seven plies.
        frame = &frames[7];
    }

    void setUp(const char* fen, std::initializer_list<const char*> moves) {
        states.emplace_back();
        pos.setFromFen(fen, false, &states.back(), &owner);
        int k = int(moves.size());
        for (const char* text : moves) {
            Move m = moveFromText(pos, text);
            ASSERT_NE(m, NoMove) << text;
            // The first move goes furthest back and the last to frame - 1. With seven moves the
            // first lands in frame - 7, which is frames[0].
            SearchFrame* played = frame - k--;
            played->currentMove = m;
            // The capture test and the moving piece are read from the position before the move, so
            // this has to come before makeMove.
            played->pairHistory = tables->pairTable(false, pos.isCaptureOrPromotion(m), pos.movedPiece(m), toSquare(m));
            states.emplace_back();
            pos.makeMove(m, states.back());
        }
    }

    Move move(const char* text) {
        Move m = moveFromText(pos, text);
        EXPECT_NE(m, NoMove) << text;
        return m;
    }

    // Reads the cell for a piece and target square in the table that the frame this many plies
    // back points at.
    int pairEntry(int pliesBack, Piece pc, Square to) { return (*(frame - pliesBack)->pairHistory)[pc][to]; }

    std::unique_ptr<HistoryTables> tables;
    SearchFrame frames[12];
    SearchFrame* frame;
    PositionOwner owner;
    PositionStateList states;
    Position pos;
};

TEST_F(HistoryTest, ClearingZeroesEverythingButTheNullMoveCells) {
    // Filling every byte with 0x35 makes each cell non-zero, so one that clearing forgets shows up
    // in the count.
    std::memset(static_cast<void*>(tables.get()), 0x35, sizeof(HistoryTables));
    tables->clearHistories();
    long long nonZero = 0, minusOnes = 0;
    auto visit = [&](int v) {
        nonZero += v != 0;
        minusOnes += v == -1;
    };
    for (auto& side : tables->quietHistory)
        for (int v : side)
            visit(v);
    for (auto& ply : tables->shallowPlyHistory)
        for (int v : ply)
            visit(v);
    for (auto& piece : tables->captureHistory)
        for (auto& to : piece)
            for (int v : to)
                visit(v);
    for (auto& check : tables->movePairHistory)
        for (auto& capture : check)
            for (auto& piece : capture)
                for (auto& to : piece)
                    for (auto& row : to)
                        for (int v : row)
                            visit(v);
    // Each of the four combinations of in check and capture has one null-move table of PieceCount
    // * SquareCount cells. Equal counts of non-zero cells and of -1 cells mean that no other value
    // is left over.
    EXPECT_EQ(nonZero, 4 * PieceCount * SquareCount);
    EXPECT_EQ(minusOnes, nonZero);
    for (bool inCheck : {false, true})
        for (bool capture : {false, true}) {
            EXPECT_EQ(int((*tables->pairTable(inCheck, capture, NoPiece, SqA1))[WhiteKnight][SqF3]), -1);
            EXPECT_EQ(int((*tables->pairTable(inCheck, capture, BlackKing, SqH8))[WhiteKnight][SqF3]), 0);
        }
    for (auto& piece : tables->counterMoves)
        for (Move m : piece)
            ASSERT_EQ(m, NoMove);
}

TEST_F(HistoryTest, PairHistoriesReachOneTwoFourAndSixPliesBack) {
    // Seven moves fill all the frames before the current one: d2d4 is one ply back, b8c6 four and
    // g1f3 seven.
    setUp(StartFen,
          {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "e7e5", "d2d4"});
    // Black to move; frame - 4 made no real move.
    (frame - 4)->currentMove = NullMove;
    struct Case {
        bool inCheck;
        int updated[7];  // per plies back 1..7: 1 = gets the bonus
    };
    // The plies 3, 5 and 7 back are not updated, and ply 4 is left out here because of its null
    // move. In check, the update stops after two plies, so ply 6 drops out as well.
    const Case cases[] = {
        {false, {1, 1, 0, 0, 0, 1, 0}},
        {true, {1, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        frame->inCheck = c.inCheck;
        // The tables keep the bonus of the case before, so the cells are zeroed first. From zero,
        // a bonus of 500 is stored as exactly 500.
        for (int k = 1; k <= 7; ++k)
            (*(frame - k)->pairHistory)[BlackBishop][SqB4] = 0;
        updatePairHistories(frame, BlackBishop, SqB4, 500);
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(pairEntry(k, BlackBishop, SqB4), c.updated[k - 1] ? 500 : 0)
                << "in check " << c.inCheck << ", " << k << " plies back";
    }
}

TEST_F(HistoryTest, RewardingAQuietMoveSetsKillersCounterAndHistories) {
    // After e7e5 it is White's turn. The last move put a black pawn on e5, and that piece and
    // square select the counter-move cell checked below.
    setUp("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {"e7e5"});
    const Move knight = move("g1f3"), pawn = move("d2d4");

    frame->ply = 2;
    tables->rewardQuietMove(pos, frame, knight, 300, 12);
    EXPECT_EQ(frame->killers[0], knight);
    EXPECT_EQ(frame->killers[1], NoMove);
    EXPECT_EQ(int(tables->quietHistory[White][fromTo(knight)]), 300);
    // The way back, f3 to g1, is marked down by the same amount, which steers the search away from
    // undoing the move.
    EXPECT_EQ(int(tables->quietHistory[White][fromTo(makeMove(SqF3, SqG1))]), -300);
    EXPECT_EQ(pairEntry(1, WhiteKnight, SqF3), 300);
    EXPECT_EQ(tables->counterMoves[BlackPawn][SqE5], knight);
    // At ply 2 and depth 12 the shallow-ply table gets the bonus of depth 5, that is 961, not the
    // 300 passed in.
    EXPECT_EQ(int(tables->shallowPlyHistory[2][fromTo(knight)]), historyBonus(5));

    tables->rewardQuietMove(pos, frame, pawn, 300, 11);
    tables->rewardQuietMove(pos, frame, pawn, 300, 11);
    EXPECT_EQ(frame->killers[0], pawn);
    EXPECT_EQ(frame->killers[1], knight);  // the same killer twice does not push out the other
    EXPECT_EQ(int(tables->quietHistory[White][fromTo(makeMove(SqD4, SqD2))]), 0);  // pawns cannot go back
    EXPECT_EQ(int(tables->shallowPlyHistory[2][fromTo(pawn)]), 0);                   // depth 11 is too shallow
    EXPECT_EQ(tables->counterMoves[BlackPawn][SqE5], pawn);

    frame->ply = 4;
    // Depth 20 would be enough for the shallow-ply table, so it is the ply alone that keeps the
    // entry unchanged.
    tables->rewardQuietMove(pos, frame, knight, 300, 20);
    EXPECT_EQ(int(tables->shallowPlyHistory[2][fromTo(knight)]), historyBonus(5));  // ply 4 is not shallow
}

TEST_F(HistoryTest, BestQuietMoveIsRewardedAndTheOtherQuietsPunished) {
    const Move best = makeMove(SqG1, SqF3);
    const Move others[] = {makeMove(SqD2, SqD4), makeMove(SqB1, SqC3)};
    struct Case {
        Value bestValue;
        int bonus;
    };
    // The search depth is 5 and the bound 100. A best value of 227 leads by 127 and earns the
    // bonus of depth 6; 226 leads by 126 and earns only that of depth 5.
    const Case cases[] = {{Value(227), historyBonus(6)}, {Value(226), historyBonus(5)}};
    for (const Case& c : cases) {
        // Starts from cleared tables, as otherwise the second case would add its bonus to the
        // first.
        SetUp();
        setUp("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {"e7e5"});
        tables->recordBestMove(pos, frame, best, c.bestValue, Value(100), SqE5, others, 2, nullptr, 0, 5);
        EXPECT_EQ(int(tables->quietHistory[White][fromTo(best)]), c.bonus) << c.bestValue;
        EXPECT_EQ(pairEntry(1, WhiteKnight, SqF3), c.bonus);
        for (Move m : others) {
            EXPECT_EQ(int(tables->quietHistory[White][fromTo(m)]), -c.bonus) << c.bestValue;
            // These moves were never played, so the position still has their pieces on the
            // starting squares and movedPiece finds them.
            EXPECT_EQ(pairEntry(1, pos.movedPiece(m), toSquare(m)), -c.bonus);
        }
    }
}

TEST_F(HistoryTest, BestCaptureFeedsCaptureHistoryOnly) {
    setUp("r1bqkbnr/ppp2ppp/2n5/3pp3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 4", {"a7a6"});
    const Move best = move("f3e5"), other = move("e4d5");
    // Depth 6 is passed below, but 500 is far above the bound of 100, so the bonus is that of one
    // depth more. Capture cells are indexed by moving piece, target square and kind of piece
    // taken, here a pawn both times.
    const int bonus1 = historyBonus(7);
    tables->recordBestMove(pos, frame, best, Value(500), Value(100), SqA6, nullptr, 0, &other, 1, 6);
    EXPECT_EQ(int(tables->captureHistory[WhiteKnight][SqE5][Pawn]), bonus1);
    EXPECT_EQ(int(tables->captureHistory[WhitePawn][SqD5][Pawn]), -bonus1);
    EXPECT_EQ(int(tables->quietHistory[White][fromTo(best)]), 0);
    EXPECT_EQ(frame->killers[0], NoMove);
}

TEST_F(HistoryTest, AnEarlyRefutedQuietReplyLosesCredit) {
    struct Case {
        const char* fen;
        const char* lastMove;
        int parentMoveCount;
        bool parentTtFound, lastMoveWasKiller, punished;
    };
    // The reply is punished when it was the parent's first move, its second after a table hit, or
    // a killer at any move count. The last row meets the first condition but is a capture, which
    // loses nothing.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5", 1, false, false, true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5", 2, true, false, true},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5", 2, false, false, false},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e7e5", 9, false, true, true},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4d5", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        setUp(c.fen, {c.lastMove});
        SearchFrame* parent = frame - 1;
        // The parent's own history reaches back one more ply to a real move.
        (frame - 2)->currentMove = makeMove(SqA2, SqA3);
        (frame - 2)->pairHistory = tables->pairTable(false, false, WhitePawn, SqA3);
        parent->moveCount = c.parentMoveCount;
        parent->ttFound = c.parentTtFound;
        parent->killers[0] = c.lastMoveWasKiller ? parent->currentMove : NoMove;
        const Square prevSq = toSquare(parent->currentMove);
        const Piece prevPiece = pos.pieceOn(prevSq);
        // Any quiet move will do as the refutation; it only has to belong to the side now to move.
        const Move best = moveFromText(pos, pos.sideToMove() == White ? "g1f3" : "g8f6");
        tables->recordBestMove(pos, frame, best, Value(0), Value(100), prevSq, nullptr, 0, nullptr, 0, 4);
        // The parent's table one ply back is the current frame's two plies back, so the penalty
        // for the reply lands there. For depth 4 it is the bonus of depth 5, negated.
        EXPECT_EQ(pairEntry(2, prevPiece, prevSq), c.punished ? -historyBonus(5) : 0) << c.lastMove << " "
                                                                                       << c.parentMoveCount;
    }
}

}  // namespace
