// SAN written for every kind of move, and read back, strictly and as engines write it.
#include <gtest/gtest.h>

#include "board/move_text.h"
#include "replay.h"
#include "san.h"

namespace {

struct SanCase {
    const char* fen;
    bool chess960;
    const char* move;  // coordinate text
    const char* san;
};

const SanCase SanCases[] = {
    {StartFen, false, "g1f3", "Nf3"},
    {StartFen, false, "e2e4", "e4"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false, "a1a8", "Ra8+"},
    {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", false, "d8h4", "Qh4#"},
    // Disambiguation by file, by rank, by both, and none for a pinned rival.
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", false, "b1d2", "Nbd2"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", false, "a1a3", "R1a3"},
    {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", false, "a1b2", "Qa1b2"},
    {"4k3/8/8/b7/8/2N3N1/8/4K3 w - - 0 1", false, "g3e2", "Ne2"},
    {"4k3/8/8/8/8/2N3N1/8/4K3 w - - 0 1", false, "g3e2", "Nge2"},
    // Castling, in Chess960 written by the rook's side too.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8c8", "O-O-O"},
    {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, "e1g1", "O-O"},
    {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, "e1b1", "O-O-O"},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", false, "e1g1", "O-O+"},
    // Promotions, with a check and with a capture; en passant.
    {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", false, "a7a8q", "a8=Q"},
    {"7k/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7a8r", "a8=R+"},
    {"1r5k/P7/8/8/8/8/8/4K3 w - - 0 1", false, "a7b8n", "axb8=N"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", false, "e5d6", "exd6"},
    {"4k3/8/8/8/8/8/4p3/3Q1K2 b - - 0 1", false, "e2d1q", "exd1=Q+"},
};

TEST(San, WrittenAndReadBack) {
    for (const SanCase& c : SanCases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        Replay r(c.fen, c.chess960);
        const Move m = moveFromText(r.pos, c.move);
        ASSERT_NE(m, NoMove);
        EXPECT_EQ(moveToSan(r.pos, m), c.san);
        EXPECT_EQ(moveFromSan(r.pos, c.san), m);
    }
}

TEST(San, ReadAsEnginesWriteIt) {
    struct Case {
        const char* fen;
        const char* text;
        const char* move;  // NoMove's text when none or more than one fits
    };
    const Case cases[] = {
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "Qh4", "d8h4"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "Qxh4+!", "d8h4"},
        {StartFen, "Ngf3", "g1f3"},
        {StartFen, "e2-e4", "e2e4"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1"},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a8Q", "a7a8q"},
        {"8/P3k3/8/8/8/8/8/4K3 w - - 0 1", "a8", "(none)"},
        {"4k3/8/8/8/8/2N3N1/8/4K3 w - - 0 1", "Ne2", "(none)"},
        {StartFen, "Nd2", "(none)"},
        {StartFen, "O-O", "(none)"},
        {StartFen, "Bb", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        Replay r(c.fen, false);
        EXPECT_EQ(moveToText(moveFromSan(r.pos, c.text), false), c.move);
    }
}

}  // namespace
