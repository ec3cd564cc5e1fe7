// Coordinate notation of squares and moves, and finding a legal move from its text.
#include "board/move_text.h"

#include <cctype>

#include "board/movegen.h"

// Turns moves into coordinate text such as e2e4 and back. moveFromText() parses nothing: it writes
// out each legal move with moveToText() and compares, so both directions agree and other text
// gives NoMove.
std::string squareText(Square s) { return {char('a' + fileOf(s)), char('1' + rankOf(s))}; }

std::string moveToText(Move m, bool chess960) {
    if (m == NoMove)
        return "(none)";
    if (m == NullMove)
        return "0000";

    Square from = fromSquare(m), to = toSquare(m);
    // Castling is stored as the king moving onto its own rook, e1h1; standard chess writes the
    // king's landing square, e1g1.
    if (typeOf(m) == Castling && !chess960)
        to = makeSquare(to > from ? FileG : FileC, rankOf(from));

    std::string text = squareText(from) + squareText(to);
    if (typeOf(m) == Promotion)
        text += " pnbrqk"[promotionType(m)];
    return text;
}

Move moveFromText(const Position& pos, std::string text) {
    if (text.size() == 5)
        text[4] = char(std::tolower(static_cast<unsigned char>(text[4])));
    for (const ScoredMove& m : MoveList(pos))
        if (moveToText(m, pos.chess960()) == text)
            return m;
    return NoMove;
}
