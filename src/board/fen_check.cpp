// Checking a FEN before set-up: every field, the piece counts and the position's legality.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/position.h"

namespace {

// Fields split at single blanks, as the set-up reads them; an empty field means doubled blanks.
std::vector<std::string> splitFields(const std::string& fen) {
    // Starting with one field means that an empty text yields one empty field, and that a leading
    // or trailing blank also leaves an empty field for fenError() to report.
    std::vector<std::string> fields(1);
    for (char c : fen)
        if (c == ' ')
            fields.emplace_back();
        else
            fields.back() += c;
    return fields;
}

// Far beyond any game (the fifty- and seventy-five-move rules end one long before), and small
// enough that the evaluation's and the search's arithmetic with the counters stays in range.
constexpr long MaxHalfmoveClock = 10000;
constexpr long MaxMoveNumber = 100000;

bool isCounter(const std::string& text) {
    // Nine digits stay below 10^9, so the later std::stol() cannot overflow even where long has 32
    // bits. Signs fail the digit test below.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string placementError(const std::string& placement) {
    // The slot at colour times 8 holds the total of that side, next to the counts per piece.
    int counts[PieceCount] = {};
    // These name the next square to fill, from a8 along each rank and down to h1.
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            // Catches a rank that is too short, such as 4 + 3 squares; one that is too long is
            // caught below as soon as file passes 8.
            if (file != 8)
                return "rank " + std::to_string(rank + 1) + " does not have 8 squares";
            if (--rank < 0)
                return "more than 8 ranks";
            file = 0;
        } else if (c >= '1' && c <= '8')
            file += c - '0';
        else if (const char* p = std::strchr(PieceLetters, c); c != ' ' && c != '\0' && p) {
            // The letter's place in PieceLetters is the piece code. The zero character is ruled
            // out above because std::strchr() also finds the string's terminator.
            Piece pc = Piece(p - PieceLetters);
            if (typeOf(pc) == Pawn && (rank == 0 || rank == 7))
                return "pawn on the first or last rank";
            counts[pc]++;
            counts[colorOf(pc) * 8]++;
            ++file;
        } else
            return std::string("unknown piece letter '") + c + "'";
        if (file > 8)
            return "rank " + std::to_string(rank + 1) + " has more than 8 squares";
    }
    // The loop checks a rank for length only at its slash, so the last rank, or a text that stops
    // early, is caught here.
    if (rank != 0 || file != 8)
        return "the placement does not have 8 ranks of 8 squares";

    for (Color c : {White, Black}) {
        const char* side = c == White ? "white" : "black";
        if (counts[makePiece(c, King)] != 1)
            return std::string(side) + " does not have exactly one king";
        if (counts[c * 8] > 16)
            return std::string("more than 16 ") + side + " pieces";
        int pawns = counts[makePiece(c, Pawn)];
        if (pawns > 8)
            return std::string("more than 8 ") + side + " pawns";
        // Pieces beyond the starting set must have cost a pawn each. With 7 pawns a third knight
        // is allowed (1 <= 1), but a second queen as well makes 2 > 1. std::max() keeps a missing
        // rook from making up for an extra knight.
        int promoted = 0;
        for (PieceType pt : {Knight, Bishop, Rook})
            promoted += std::max(counts[makePiece(c, pt)] - 2, 0);
        promoted += std::max(counts[makePiece(c, Queen)] - 1, 0);
        if (promoted > 8 - pawns)
            return std::string("more promoted ") + side + " pieces than missing pawns";
    }
    return {};
}

}  // namespace

std::string fenError(const std::string& fen, bool chess960) {
    std::vector<std::string> fields = splitFields(fen);
    if (fields.size() < 4)
        return "expected placement, side to move, castling and en passant fields";
    if (fields.size() > 6)
        return "unexpected text after the move counters";
    for (const std::string& field : fields)
        if (field.empty())
            return "fields must be separated by single blanks";

    // The placement comes before the other fields because the legality test at the end looks up
    // the kings.
    if (std::string error = placementError(fields[0]); !error.empty())
        return error;
    if (fields[1] != "w" && fields[1] != "b")
        return "side to move must be 'w' or 'b'";
    // Only the letters are checked. A right without its king and rook in place is no error, as
    // setFromFen() drops it.
    if (fields[2] != "-")
        for (char c : fields[2])
            if (!std::strchr("KQkqABCDEFGHabcdefgh", c))
                return std::string("unknown castling letter '") + c + "'";
    const std::string& ep = fields[3];
    // Only the form is checked; setFromFen() ignores a square that does not fit the position.
    if (ep != "-" && (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8'))
        return "en passant field must be '-' or a square";
    // Both counters may be missing, so the loop covers just those present.
    for (std::size_t i = 4; i < fields.size(); ++i)
        if (!isCounter(fields[i]))
            return "move counters must be non-negative numbers";
    if (fields.size() > 4 && std::stol(fields[4]) > MaxHalfmoveClock)
        return "halfmove clock above " + std::to_string(MaxHalfmoveClock);
    if (fields.size() > 5 && std::stol(fields[5]) > MaxMoveNumber)
        return "move number above " + std::to_string(MaxMoveNumber);

    // The position keeps a pointer to st, so st is declared first and outlives it. The null owner
    // means that no nodes are counted.
    PositionState st;
    Position pos;
    pos.setFromFen(fen, chess960, &st, nullptr);
    if (pos.attackersTo(pos.kingSquare(~pos.sideToMove())) & pos.pieces(pos.sideToMove()))
        return "the side not to move is in check";
    return {};
}
