// Standard algebraic notation, written from the legal moves and read back by matching them.
#include "san.h"

#include <cctype>
#include <cstring>

#include "board/move_text.h"
#include "board/movegen.h"
#include "replay.h"

namespace {

constexpr const char* PieceSanLetters = "  NBRQK";

bool isKingSide(Move m) { return toSquare(m) > fromSquare(m); }  // castling: the rook's side

// The file, the rank or both of `m`'s origin, as far as needed to tell it from the other
// legal moves of the same kind of piece to the same square.
std::string disambiguation(const Position& pos, Move m) {
    const Square from = fromSquare(m);
    bool rival = false, sameFile = false, sameRank = false;
    for (const ScoredMove& other : MoveList(pos)) {
        const Square o = fromSquare(other);
        if (o == from || toSquare(other) != toSquare(m) || typeOf(other.move) == Castling ||
            pos.pieceOn(o) != pos.pieceOn(from))
            continue;
        rival = true;
        sameFile = sameFile || fileOf(o) == fileOf(from);
        sameRank = sameRank || rankOf(o) == rankOf(from);
    }
    if (!rival)
        return "";
    if (!sameFile)
        return std::string(1, char('a' + fileOf(from)));
    if (!sameRank)
        return std::string(1, char('1' + rankOf(from)));
    return squareText(from);
}

}  // namespace

std::string moveToSan(const Position& pos, Move m) {
    std::string san;
    const PieceType piece = typeOf(pos.movedPiece(m));
    if (typeOf(m) == Castling)
        san = isKingSide(m) ? "O-O" : "O-O-O";
    else if (piece == Pawn) {
        if (pos.isCapture(m))
            san = std::string(1, char('a' + fileOf(fromSquare(m)))) + "x";
        san += squareText(toSquare(m));
        if (typeOf(m) == Promotion)
            san += std::string("=") + PieceSanLetters[promotionType(m)];
    } else
        san = PieceSanLetters[piece] + disambiguation(pos, m) + (pos.isCapture(m) ? "x" : "") +
              squareText(toSquare(m));

    if (pos.givesCheck(m)) {
        Replay after(pos.toFen(), pos.chess960());
        after.play(m);
        san += MoveList(after.pos).size() == 0 ? "#" : "+";
    }
    return san;
}

Move moveFromSan(const Position& pos, const std::string& text) {
    // Step 1: the text without the signs that carry nothing needed to find the move.
    std::string t;
    for (char c : text)
        if (!std::strchr("+#!?x:=-", c))
            t += c;
    if (t == "OO" || t == "00" || t == "OOO" || t == "000") {
        for (const ScoredMove& m : MoveList(pos))
            if (typeOf(m.move) == Castling && isKingSide(m) == (t.size() == 2))
                return m;
        return NoMove;
    }

    // Step 2: piece, origin hints, destination and promotion.
    PieceType piece = Pawn, promotion = NoPieceType;
    if (!t.empty() && std::strchr("NBRQK", t[0])) {
        piece = PieceType(std::strchr(PieceSanLetters, t[0]) - PieceSanLetters);
        t.erase(0, 1);
    }
    if (piece == Pawn && t.size() >= 3 && std::isdigit(static_cast<unsigned char>(t[t.size() - 2]))) {
        const char* letter = std::strchr(PieceSanLetters + 2, std::toupper(static_cast<unsigned char>(t.back())));
        if (!letter || *letter == 'K')
            return NoMove;
        promotion = PieceType(letter - PieceSanLetters);
        t.pop_back();
    }
    if (t.size() < 2 || t.size() > 4)
        return NoMove;
    const std::string to = t.substr(t.size() - 2), hint = t.substr(0, t.size() - 2);
    int hintFile = -1, hintRank = -1;
    for (char c : hint) {
        if (c >= 'a' && c <= 'h' && hintFile < 0)
            hintFile = c - 'a';
        else if (c >= '1' && c <= '8' && hintRank < 0)
            hintRank = c - '1';
        else
            return NoMove;
    }

    // Step 3: the one legal move that fits.
    Move found = NoMove;
    for (const ScoredMove& m : MoveList(pos)) {
        const Square from = fromSquare(m);
        if (typeOf(m.move) == Castling || typeOf(pos.movedPiece(m)) != piece || squareText(toSquare(m)) != to ||
            (hintFile >= 0 && fileOf(from) != hintFile) || (hintRank >= 0 && rankOf(from) != hintRank) ||
            (typeOf(m.move) == Promotion ? promotionType(m) : NoPieceType) != promotion)
            continue;
        if (found != NoMove)
            return NoMove;
        found = m;
    }
    return found;
}
