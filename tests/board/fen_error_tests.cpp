#include <gtest/gtest.h>

#include "board_test_support.h"

namespace {

TEST(FenError, AcceptsGoodFens) {
    const char* fens[] = {
        StartFen,
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
        "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "4k3/8/8/8/8/8/8/4K2R w K e3 0 1",  // an impossible en passant square is dropped, not refused
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "QQQQQQQK/QQ6/8/8/8/8/8/7k b - - 0 1",  // nine queens: every pawn promoted
        "4k3/8/8/8/8/8/8/4K3 w - - 0",
        "4k3/8/8/8/8/BBB5/PPPPPPP1/4K3 w - - 0 1",  // one promoted bishop for one missing pawn
        "4k3/8/8/8/8/8/8/4K3 w - - 10000 100000",    // the largest counters
    };
    for (const char* fen : fens)
        EXPECT_EQ(fenError(fen, false), "") << fen;
}

TEST(FenError, RefusesBadFens) {
    const char* fens[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR  w KQkq - 0 1",    // doubled blank
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",     // side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1",     // castling letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",    // en passant
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",     // counter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -1 1",    // negative counter
        "4k3/8/8/8/8/8/8/4K3 w - - 10001 1",                            // halfmove clock too large
        "4k3/8/8/8/8/8/8/4K3 w - - 999999999 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 100001",                           // move number too large
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 e4",  // trailing text
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",              // seven ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",   // nine ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // rank of nine squares
        "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // rank of seven squares
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",     // unknown letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w kq - 0 1",       // no white king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w kq - 0 1",       // two white kings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w Qkq - 0 1",      // pawn on rank 1
        "Pnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1",      // pawn on rank 8
        "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // nine white pawns
        "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // seventeen white pieces
        "4k3/8/8/8/8/QQ6/PPPPPPPP/4K3 w - - 0 1",                       // promoted queen, no pawn missing
        "4k3/8/8/8/8/BBBB4/PPPPPPP1/4K3 w - - 0 1",                     // two promoted bishops, one pawn missing
        "4k3/8/8/8/8/8/8/4K2r b - - 0 1",                               // side not to move in check
    };
    for (const char* fen : fens)
        EXPECT_NE(fenError(fen, false), "") << fen;
}

}  // namespace
