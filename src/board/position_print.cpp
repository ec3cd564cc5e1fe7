// The board picture of the `d` command.
#include <iomanip>
#include <ostream>

#include "board/move_text.h"
#include "board/position.h"

// Draws the board from the eighth rank down, then writes the FEN, the key as sixteen zero-padded
// hexadecimal digits and the squares of the checking pieces, leaving the last line open.
std::ostream& printPosition(std::ostream& os, const Position& pos) {
    os << "\n +---+---+---+---+---+---+---+---+\n";
    for (int r = Rank8; r >= Rank1; --r) {
        for (int f = FileA; f <= FileH; ++f)
            os << " | " << PieceLetters[pos.pieceOn(makeSquare(File(f), Rank(r)))];
        os << " | " << (r + 1) << "\n +---+---+---+---+---+---+---+---+\n";
    }
    // Base, case and fill persist in a stream, so they go back to their defaults after the key.
    os << "   a   b   c   d   e   f   g   h\n"
       << "\nFen: " << pos.toFen() << "\nKey: " << std::hex << std::uppercase << std::setfill('0')
       << std::setw(16) << pos.key() << std::setfill(' ') << std::dec << std::nouppercase << "\nCheckers: ";
    for (Bitboard b = pos.checkers(); b;)
        os << squareText(takeLowestSquare(b)) << " ";
    return os;
}
