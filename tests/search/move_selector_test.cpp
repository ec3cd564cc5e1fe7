/*
 * Checks which moves a selector hands out and in which order, for the main search, for check
 * evasions, for quiescence and for ProbCut. Each test sets up a position, writes scores into the
 * history tables, builds a selector over them and drains it into a list. That list is compared
 * with a fixed order and often also, sorted, with what the move generator gives, so that lost and
 * repeated moves are noticed. The tables belong to the fixture and keep their scores from one
 * selector to the next within a test.
 */
#include "search/move_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "board/move_text.h"

namespace {

using Moves = std::vector<Move>;

// White to move: Qxc4 loses the queen to dxc4, Qxd5 and exd5 win a pawn; castling is open.
constexpr const char* Fixture = "4k3/8/8/3p4/2n1P3/3Q4/8/4K2R w K - 0 1";

Move m(Square from, Square to) { return makeMove(from, to); }
// Castling is written as the king moving to the square of its own rook, so e1 to h1 here, not e1
// to g1.
const Move Castle = makeMove<Castling>(SqE1, SqH1);
const Move QxC4 = m(SqD3, SqC4), QxD5 = m(SqD3, SqD5), ExD5 = m(SqE4, SqD5);

// Comparing texts instead of move lists makes a failed order readable in the test output.
std::string text(const Moves& moves) {
    std::string s;
    for (Move mv : moves)
        s += moveToText(mv, false) + " ";
    return s;
}

class MoveSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables = std::make_unique<HistoryTables>();
        tables->clearHistories();
        // Distinct, zeroed pair tables for the plies 1, 2, 4 and 6 back.
        pairTables[0] = tables->pairTable(false, false, WhitePawn, SqA3);
        // The index is the number of plies back less one. Entries 2 and 4, for three and five
        // plies back, stay null.
        pairTables[1] = tables->pairTable(false, false, WhitePawn, SqB3);
        pairTables[3] = tables->pairTable(false, false, WhitePawn, SqC3);
        pairTables[5] = tables->pairTable(false, false, WhitePawn, SqD3);
    }

    void setUp(const char* fen) { pos.setFromFen(fen, false, &state, &owner); }

    // The last argument is the ply, always 0 here, which is why the tests write to
    // shallowPlyHistory[0].
    MoveSelector mainSelector(Move ttMove, Depth depth, Move killer1, Move killer2, Move counter) {
        killers[0] = killer1;
        killers[1] = killer2;
        return MoveSelector(pos, ttMove, depth, &tables->quietHistory, &tables->shallowPlyHistory,
                            &tables->captureHistory, constPairTables(), counter, killers, 0);
    }

    // C++ does not convert an array of pointers to mutable tables into one of pointers to const
    // tables, so the pointers are copied. They still lead to the same tables, and scores written
    // by a test are seen through them.
    const PieceSquareHistory** constPairTables() {
        for (int i = 0; i < 6; ++i)
            readOnly[i] = pairTables[i];
        return readOnly;
    }

    // NoMove converts to false and ends the loop. The skipQuiets wish is repeated with each call,
    // as the selector takes it per move.
    static Moves drain(MoveSelector& selector, bool skipQuiets = false) {
        Moves moves;
        while (Move mv = selector.nextMove(skipQuiets))
            moves.push_back(mv);
        return moves;
    }

    template <GenType T>
    Moves generated() {
        // generate fills the array and returns the end of what it wrote, so the pair of pointers
        // gives the list its range.
        ScoredMove list[MaxMoves];
        return Moves(list, generate<T>(pos, list));
    }

    // Every move of the kind exactly once, whatever the order.
    template <GenType T>
    void expectSameMoves(Moves handedOut, const std::string& what) {
        // Both lists are sorted but not made unique, so a move handed out twice fails the
        // comparison just like a missing one.
        Moves expected = generated<T>();
        std::sort(handedOut.begin(), handedOut.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(handedOut, expected) << what;
    }

    std::unique_ptr<HistoryTables> tables;
    PieceSquareHistory* pairTables[6] = {};
    const PieceSquareHistory* readOnly[6] = {};
    Move killers[2] = {};
    PositionOwner owner;
    PositionState state;
    Position pos;
};

TEST_F(MoveSelectorTest, MainStagesComeInOrderWithQuietsByHistory) {
    setUp(Fixture);
    const Move ttMove = m(SqD3, SqA3), killer1 = m(SqH1, SqH7), counter = m(SqD3, SqD4);
    tables->captureHistory[WhiteQueen][SqD5][Pawn] = 100;  // Qxd5 before exd5

    // Quiet scores at depth 6 (limit -18000, shallow-ply weight 2).
    (*tables).quietHistory[White][fromTo(m(SqE1, SqF1))] = 5000;
    (*tables).quietHistory[White][fromTo(m(SqH1, SqH2))] = 3000;
    tables->shallowPlyHistory[0][fromTo(m(SqH1, SqH5))] = 1300;  // 2600
    (*pairTables[5])[WhiteRook][SqH4] = 2500;                     // weight 1
    (*pairTables[0])[WhiteRook][SqH3] = 1000;                     // weight 2
    (*pairTables[3])[WhiteRook][SqG1] = 700;
    (*pairTables[1])[WhiteRook][SqF1] = 600;
    // Qb1 comes to -10000 - 2 * 5000 = -20000, under the limit of -18000.
    tables->quietHistory[White][fromTo(m(SqD3, SqB1))] = -10000;  // both below the limit
    (*pairTables[0])[WhiteQueen][SqB1] = -5000;
    tables->quietHistory[White][fromTo(m(SqD3, SqC2))] = -10000;
    (*pairTables[1])[WhiteQueen][SqC2] = -5000;

    // The totals fall from 5000 over 3000, 2600 and 2500 to 2 * 1000 = 2000. Rg1 and Rf1 follow,
    // with 700 and 600 in their pair tables. Each score comes from one table only, so a table that
    // is ignored changes the order.
    const Moves sorted = {m(SqE1, SqF1), m(SqH1, SqH2), m(SqH1, SqH5), m(SqH1, SqH4),
                          m(SqH1, SqH3), m(SqH1, SqG1), m(SqH1, SqF1)};
    const Moves low = {m(SqD3, SqB1), m(SqD3, SqC2)};
    Moves expected = {ttMove, QxD5, ExD5, killer1, Castle, counter};
    expected.insert(expected.end(), sorted.begin(), sorted.end());
    Moves lowInGenerationOrder;
    // Quiet moves without a score are taken from the generator instead of being written out. Moves
    // already in the list, such as the table move and the refutations, are left out here, since
    // they must not come twice.
    for (Move mv : generated<Quiets>()) {
        bool special = std::count(expected.begin(), expected.end(), mv) > 0;
        if (std::count(low.begin(), low.end(), mv))
            lowInGenerationOrder.push_back(mv);
        else if (!special)
            expected.push_back(mv);  // score 0: generation order
    }
    // Makes sure that the position really generates both low moves; otherwise the expected list
    // would lack them unnoticed.
    ASSERT_EQ(lowInGenerationOrder.size(), 2u);
    expected.insert(expected.end(), lowInGenerationOrder.begin(), lowInGenerationOrder.end());
    // The queen is lost on c4, so this capture waits until all the quiet moves are out.
    expected.push_back(QxC4);

    MoveSelector selector = mainSelector(ttMove, 6, killer1, Castle, counter);
    const Moves handedOut = drain(selector);
    EXPECT_EQ(text(handedOut), text(expected));
    expectSameMoves<NonEvasions>(handedOut, "all moves once");
    // A selector that has run out keeps answering NoMove when asked again.
    EXPECT_EQ(selector.nextMove(), NoMove);
}

TEST_F(MoveSelectorTest, QuietMovesBelowTheLimitKeepGenerationOrder) {
    // Only king moves, generated d3 e3 f3 d4 f4 d5 e5 f5; at depth 1 the limit is -3000.
    setUp("8/8/8/8/4K3/8/8/k7 w - - 0 1");
    auto king = [](Square to) { return m(SqE4, to); };
    // The cases below are written in terms of this order, so it is asserted before anything
    // depends on it.
    ASSERT_EQ(text(generated<Quiets>()), text({king(SqD3), king(SqE3), king(SqF3), king(SqD4), king(SqF4),
                                               king(SqD5), king(SqE5), king(SqF5)}));
    struct Case {
        std::vector<std::pair<Square, int>> scores;
        std::vector<Square> order;
    };
    // Moves above the limit are sorted, and equal scores keep their generation order, as d5 and e5
    // do at 300. Below the limit nothing is sorted: in the last case e3 with -5000 still comes
    // before d4 with -4000, because it was generated first.
    const Case cases[] = {
        {{{SqD3, -4000}, {SqE3, -4000}, {SqF5, -4000}}, {SqF3, SqD4, SqF4, SqD5, SqE5, SqD3, SqE3, SqF5}},
        {{{SqF3, 100}, {SqD5, 300}, {SqE5, 300}, {SqD3, -3001}}, {SqD5, SqE5, SqF3, SqE3, SqD4, SqF4, SqF5, SqD3}},
        {{{SqD3, -3000}, {SqE3, -3001}}, {SqF3, SqD4, SqF4, SqD5, SqE5, SqF5, SqD3, SqE3}},
        {{{SqE3, -5000}, {SqD4, -4000}, {SqF5, -9000}}, {SqD3, SqF3, SqF4, SqD5, SqE5, SqE3, SqD4, SqF5}},
    };
    for (const Case& c : cases) {
        // Clears the scores of the case before; the position is not touched.
        SetUp();
        Moves expected;
        for (auto [to, score] : c.scores)
            tables->quietHistory[White][fromTo(king(to))] = score;
        for (Square to : c.order)
            expected.push_back(king(to));
        MoveSelector selector = mainSelector(NoMove, 1, NoMove, NoMove, NoMove);
        EXPECT_EQ(text(drain(selector)), text(expected));
    }
}

TEST_F(MoveSelectorTest, EachMoveOnceWhateverTheTableMoveAndRefutations) {
    setUp(Fixture);
    // No piece stands on a2 in this position, so the third move can never be played and has to be
    // dropped wherever it is passed in.
    const Move rook7 = m(SqH1, SqH7), queenQuiet = m(SqD3, SqD4), missing = m(SqA2, SqA3);
    struct Case {
        const char* name;
        Move ttMove, killer1, killer2, counter;
        Moves prefix;
    };
    // A move given in two roles appears only at the first of them. A killer that is a capture,
    // like exd5, keeps its place among the captures and does not come again with the killers.
    const Case cases[] = {
        {"table move not pseudo-legal", missing, rook7, NoMove, NoMove, {QxD5, ExD5, rook7}},
        {"table move is a killer", rook7, rook7, queenQuiet, NoMove, {rook7, QxD5, ExD5, queenQuiet}},
        {"table move is a capture", QxC4, NoMove, NoMove, NoMove, {QxC4, QxD5, ExD5}},
        {"counter move equals a killer", NoMove, rook7, queenQuiet, queenQuiet, {QxD5, ExD5, rook7, queenQuiet}},
        {"capture and impossible killers are skipped", NoMove, ExD5, missing, rook7, {QxD5, ExD5, rook7}},
    };
    for (const Case& c : cases) {
        tables->captureHistory[WhiteQueen][SqD5][Pawn] = 100;
        MoveSelector selector = mainSelector(c.ttMove, 3, c.killer1, c.killer2, c.counter);
        const Moves handedOut = drain(selector);
        ASSERT_GE(handedOut.size(), c.prefix.size()) << c.name;
        EXPECT_EQ(text(Moves(handedOut.begin(), handedOut.begin() + c.prefix.size())), text(c.prefix)) << c.name;
        // When Qxc4 is the table move it has already been handed out first, so it cannot be the
        // last move too.
        if (c.ttMove != QxC4) {
            EXPECT_EQ(handedOut.back(), QxC4) << c.name;  // the losing capture comes last
        }
        expectSameMoves<NonEvasions>(handedOut, c.name);
    }
}

TEST_F(MoveSelectorTest, SkippingQuietsBringsTheLosingCapturesRightAfterTheRefutations) {
    setUp(Fixture);
    const Move ttMove = m(SqD3, SqA3), killer1 = m(SqH1, SqH7), counter = m(SqD3, SqD4);
    tables->captureHistory[WhiteQueen][SqD5][Pawn] = 100;
    MoveSelector selector = mainSelector(ttMove, 6, killer1, Castle, counter);
    // The refutations are quiet as well but still come out: only the moves of the general quiet
    // stage are skipped.
    EXPECT_EQ(text(drain(selector, true)), text({ttMove, QxD5, ExD5, killer1, Castle, counter, QxC4}));

    // Asking to skip in the middle of the quiet moves ends them there.
    MoveSelector partial = mainSelector(ttMove, 6, killer1, Castle, counter);
    // Six calls use up the table move, the two winning captures, both killers and the counter
    // move, so the next one opens the quiet stage.
    for (int i = 0; i < 6; ++i)
        partial.nextMove();
    EXPECT_FALSE(pos.isCaptureOrPromotion(partial.nextMove()));  // the first quiet move
    // Unlike a run that skips from the start, one quiet move is already out here. The rest are
    // dropped and the losing capture follows at once.
    EXPECT_EQ(partial.nextMove(true), QxC4);
    EXPECT_EQ(partial.nextMove(true), NoMove);
}

TEST_F(MoveSelectorTest, EvasionsPutCapturesFirstByLeastValuableAttacker) {
    // The rook on e5 checks; pawn and knight can take it.
    setUp("4k3/8/8/4r3/3P4/3N4/8/4K3 w - - 0 1");
    const Move pawnTakes = m(SqD4, SqE5), knightTakes = m(SqD3, SqE5), kingF2 = m(SqE1, SqF2);
    // This score lifts Kf2 above the other king moves, which fixes the first move after the
    // captures.
    tables->quietHistory[White][fromTo(kingF2)] = 2000;
    struct Case {
        Move ttMove;
        Moves prefix;
    };
    const Case cases[] = {
        {NoMove, {pawnTakes, knightTakes, kingF2}},
        {m(SqE1, SqD1), {m(SqE1, SqD1), pawnTakes, knightTakes, kingF2}},
        {m(SqE1, SqE2), {pawnTakes, knightTakes, kingF2}},  // along the checking line: not pseudo-legal
    };
    for (const Case& c : cases) {
        // The killer, knight to f4, does not answer the check. It must not come out, which the
        // comparison with the generated evasions confirms.
        MoveSelector selector = mainSelector(c.ttMove, 5, m(SqD3, SqF4), NoMove, NoMove);
        const Moves handedOut = drain(selector);
        ASSERT_GE(handedOut.size(), c.prefix.size());
        EXPECT_EQ(text(Moves(handedOut.begin(), handedOut.begin() + c.prefix.size())), text(c.prefix));
        expectSameMoves<Evasions>(handedOut, "evasions");

        // So deep in quiescence, only recaptures on the given square would be left, and a1 has
        // none. In check that limit does not apply, so the result must equal the main search's
        // list.
        MoveSelector qs(pos, c.ttMove, DepthQsRecaptures - 2, &tables->quietHistory, &tables->captureHistory,
                        constPairTables(), SqA1);
        EXPECT_EQ(text(drain(qs)), text(handedOut)) << "quiescence in check searches every evasion";
    }
}

TEST_F(MoveSelectorTest, QuiescenceNarrowsWithDepth) {
    setUp(Fixture);
    Moves checks = generated<QuietChecks>();
    // Without a quiet check in the position, the first depth would look the same as captures only
    // and prove nothing.
    ASSERT_FALSE(checks.empty());
    const Move quietTt = m(SqD3, SqA3);
    tables->captureHistory[WhitePawn][SqD5][Pawn] = 50;  // exd5 before Qxd5
    struct Case {
        const char* name;
        Depth depth;
        Move ttMove;
        Moves expected;
    };
    // Quiescence does not hold back losing captures: Qxc4 leads because it takes a knight, while
    // the other two take a pawn.
    Moves atZero = {QxC4, ExD5, QxD5};
    atZero.insert(atZero.end(), checks.begin(), checks.end());
    Moves quietTtFirst = {quietTt, QxC4, ExD5, QxD5};
    // Leaves the table move out of the checks, in case it gives check itself, so that it is
    // expected only once.
    std::remove_copy(checks.begin(), checks.end(), std::back_inserter(quietTtFirst), quietTt);
    // The square passed in is d5 each time, yet it matters only from depth -5 on: at -4 Qxc4 is
    // still handed out, and at -5 it is gone even as the table move.
    const Case cases[] = {
        {"depth 0: captures then quiet checks", DepthQsChecks, NoMove, atZero},
        {"depth 0 with a quiet table move", DepthQsChecks, quietTt, quietTtFirst},
        {"depth -1: captures only", DepthQsNoChecks, NoMove, {QxC4, ExD5, QxD5}},
        {"depth -4: captures only", DepthQsRecaptures + 1, QxD5, {QxD5, QxC4, ExD5}},
        {"depth -5: recaptures only", DepthQsRecaptures, NoMove, {ExD5, QxD5}},
        {"depth -5: table move elsewhere is dropped", DepthQsRecaptures, QxC4, {ExD5, QxD5}},
        {"depth -5: table move recapturing comes first", DepthQsRecaptures, QxD5, {QxD5, ExD5}},
    };
    for (const Case& c : cases) {
        MoveSelector selector(pos, c.ttMove, c.depth, &tables->quietHistory, &tables->captureHistory,
                              constPairTables(), SqD5);
        EXPECT_EQ(text(drain(selector)), text(c.expected)) << c.name;
    }
}

TEST_F(MoveSelectorTest, ProbCutHandsOutCapturesThatBeatTheThreshold) {
    setUp(Fixture);
    struct Case {
        Value threshold;
        Move ttMove;
        Moves expected;
    };
    // Winning the pawn passes a threshold of 126 but not 127, where nothing is left. At -2000 even
    // giving the queen for the knight is good enough, and Qxc4 comes first because it takes the
    // bigger piece.
    const Case cases[] = {
        {Value(0), NoMove, {QxD5, ExD5}},
        {Value(126), ExD5, {ExD5, QxD5}},
        {Value(127), NoMove, {}},
        {Value(0), QxC4, {QxD5, ExD5}},          // a table move that loses is not used
        {Value(0), m(SqD3, SqA3), {QxD5, ExD5}},  // nor a quiet one
        {Value(-2000), NoMove, {QxC4, QxD5, ExD5}},
    };
    // Set once for all cases: it puts Qxd5 before exd5, except where exd5 is the table move and
    // goes first.
    tables->captureHistory[WhiteQueen][SqD5][Pawn] = 100;
    for (const Case& c : cases) {
        MoveSelector selector(pos, c.ttMove, c.threshold, &tables->captureHistory);
        EXPECT_EQ(text(drain(selector)), text(c.expected)) << c.threshold;
    }
}

}  // namespace
