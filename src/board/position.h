// The board of one search thread or one command, with the chain of per-move state records
// that lets moves be taken back without recomputation.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <iosfwd>
#include <string>

#include "board/bitboard.h"
#include "board/types.h"

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// What one move changed on the board: up to three pieces, each leaving `from` for `to`
// (NoSquare where a piece appears or disappears). Every move records it, so that the
// evaluations can bring their records up to date instead of recomputing them.
struct ChangedPieces {
    int count;
    Piece piece[3];
    Square from[3];
    Square to[3];
};

// Whatever owns a position for a search: its node counter, counted by every move and read by
// other threads for reports.
struct PositionOwner {
    std::atomic<std::uint64_t> nodes{0};
};

struct alignas(64) PositionState {
    // Copied forward by makeMove.
    Key pawnKey;
    Key materialKey;
    Value nonPawnMaterial[ColorCount];
    int castlingRights;
    int halfmoveClock;
    int pliesSinceNull;
    Square enPassantSquare;

    // Recomputed by every move; copied forward by makeNullMove up to repetitionDistance.
    Key positionKey;
    Bitboard checkers;
    Piece capturedPiece;
    PositionState* previous;
    Bitboard kingBlockers[ColorCount];
    Bitboard pinningPieces[ColorCount];
    Bitboard checkingSquares[PieceTypeCount];
    int repetitionDistance;

    ChangedPieces changedPieces;
};

// The game history behind a position: elements never move once appended, because each state
// points to its predecessor and the position to its current state.
using PositionStateList = std::deque<PositionState>;
using PositionStateListPtr = std::unique_ptr<PositionStateList>;

struct ZobristTable {
    Key piece[PieceCount][SquareCount];
    Key enPassant[FileCount];
    Key castling[CastlingRightCount];
    Key side;
    Key noPawns;
    // Per castling rook's square, so that rights naming different rooks differ in the key; zero
    // on the corners, where the rook of every standard game stands.
    Key castlingRook[SquareCount];
};

extern ZobristTable ZobristKeys;
extern Key CuckooKeys[8192];
extern Move CuckooMoves[8192];

inline int cuckooH1(Key k) { return int(k & 0x1FFF); }
inline int cuckooH2(Key k) { return int((k >> 16) & 0x1FFF); }

void initZobrist();

class Position {
public:
    Position() = default;
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    // Set-up and output. In standard chess a castling right is kept only where the king steps
    // two squares or more, so that no castling shares its text with a king move; a right whose
    // rook is not the outermost of its side is written with the rook's file, as in Chess960.
    Position& setFromFen(const std::string& fen, bool chess960, PositionState* st, PositionOwner* owner);
    Position& setFromEndgameCode(const std::string& code, Color c, PositionState* st);
    std::string toFen() const;
    void mirrorColours();

    // Moves.
    void makeMove(Move m, PositionState& newState, bool givesCheck);
    void makeMove(Move m, PositionState& newState);
    void unmakeMove(Move m);
    void makeNullMove(PositionState& newState);
    void unmakeNullMove();

    // Piece primitives.
    void putPiece(Piece pc, Square s);
    void removePiece(Square s);
    void movePiece(Square from, Square to);

    // Board contents.
    Piece pieceOn(Square s) const { return squares[s]; }
    bool isEmpty(Square s) const { return squares[s] == NoPiece; }
    Piece movedPiece(Move m) const { return squares[fromSquare(m)]; }
    Bitboard pieces() const { return kindBitboards[AllPieces]; }
    Bitboard pieces(PieceType pt) const { return kindBitboards[pt]; }
    Bitboard pieces(PieceType pt1, PieceType pt2) const { return kindBitboards[pt1] | kindBitboards[pt2]; }
    Bitboard pieces(Color c) const { return colourBitboards[c]; }
    Bitboard pieces(Color c, PieceType pt) const { return colourBitboards[c] & kindBitboards[pt]; }
    Bitboard pieces(Color c, PieceType pt1, PieceType pt2) const {
        return colourBitboards[c] & (kindBitboards[pt1] | kindBitboards[pt2]);
    }
    int count(Piece pc) const { return pieceCounts[pc]; }
    int count(Color c, PieceType pt) const { return pieceCounts[makePiece(c, pt)]; }
    int count(Color c) const { return pieceCounts[c * 8]; }  // all pieces of a colour, king included
    int countAll() const { return pieceCounts[0] + pieceCounts[8]; }
    Square kingSquare(Color c) const { return lowestSquare(pieces(c, King)); }
    Color sideToMove() const { return toMove; }
    int gamePly() const { return gamePlies; }
    bool chess960() const { return isChess960; }
    PositionOwner* owner() const { return ownerThread; }

    // Castling set-up.
    bool canCastle(int rights) const { return state->castlingRights & rights; }
    int castlingRights(Color c) const { return state->castlingRights & (c == White ? WhiteCastling : BlackCastling); }
    Square castlingRookSquare(int right) const { return castlingRookFrom[right]; }
    Bitboard castlingPath(int right) const { return castlingClearSquares[right]; }
    bool castlingBlocked(int right) const { return pieces() & castlingClearSquares[right]; }
    // The key part of these rights, the rooks they name included.
    Key castlingKey(int rights) const;

    // Current state.
    PositionState* currentState() const { return state; }
    Key key() const { return state->positionKey; }
    Key pawnKey() const { return state->pawnKey; }
    Key materialKey() const { return state->materialKey; }
    Bitboard checkers() const { return state->checkers; }
    Bitboard kingBlockers(Color c) const { return state->kingBlockers[c]; }
    Bitboard pinningPieces(Color c) const { return state->pinningPieces[c]; }
    Bitboard checkingSquares(PieceType pt) const { return state->checkingSquares[pt]; }
    Square enPassantSquare() const { return state->enPassantSquare; }
    int halfmoveClock() const { return state->halfmoveClock; }
    Piece capturedPiece() const { return state->capturedPiece; }
    Value nonPawnMaterial(Color c) const { return state->nonPawnMaterial[c]; }
    Value nonPawnMaterial() const { return state->nonPawnMaterial[White] + state->nonPawnMaterial[Black]; }
    bool isCapture(Move m) const {
        return (!isEmpty(toSquare(m)) && typeOf(m) != Castling) || typeOf(m) == EnPassant;
    }
    bool isCaptureOrPromotion(Move m) const {
        return typeOf(m) != NormalMove ? typeOf(m) != Castling : !isEmpty(toSquare(m));
    }

    // Queries.
    Bitboard attackersTo(Square s) const { return attackersTo(s, pieces()); }
    Bitboard attackersTo(Square s, Bitboard occupied) const;
    Bitboard sliderBlockers(Bitboard sliders, Square s, Bitboard& pinners) const;
    bool isPseudoLegal(Move m) const;
    bool isLegal(Move m) const;
    bool givesCheck(Move m) const;
    bool seeAtLeast(Move m, Value threshold) const;
    // A draw by the rules: fifty moves, a repetition (after the root, or twice), or material
    // with which neither side can ever mate.
    bool isDraw(int ply) const;
    // No pawns, rooks or queens, and at most one minor piece or bishops on one square colour.
    bool hasInsufficientMaterial() const;
    bool hasRepeated() const;
    bool hasUpcomingRepetition(int ply) const;
    Key keyAfter(Move m) const;

    // Board, counts, material, keys and checkers agree with a recomputation from scratch.
    // Asserted after every move and take-back in builds that keep assert() (CORVATINE_ASSERTS);
    // it holds after a pseudo-legal move too, which tests of legality make on purpose.
    bool stateMatchesBoard() const;
    // The state matches the board, and the side that just moved is not in check.
    bool isConsistent() const;

private:
    void computeState();
    void updateCheckInfo();
    void addCastlingRight(Color c, Square rookFrom);
    // Whether no rook of the right's colour stands beyond its rook on the back rank, so that
    // "K" or "Q" names it.
    bool castlingRookIsOutermost(int right) const;
    // Whether `side` has a legal en-passant capture onto `ep`, its opponent's pawn having just
    // stepped over it: only then is `ep` part of the position (and of its key).
    bool canCaptureEnPassant(Color side, Square ep) const;

    Piece squares[SquareCount];
    Bitboard kindBitboards[PieceTypeCount];
    Bitboard colourBitboards[ColorCount];
    int pieceCounts[PieceCount];
    int castlingMaskBySquare[SquareCount];
    Square castlingRookFrom[CastlingRightCount];
    Bitboard castlingClearSquares[CastlingRightCount];
    int gamePlies;
    Color toMove;
    PositionOwner* ownerThread;
    PositionState* state;
    bool isChess960;
};

// Why a FEN cannot be set up (one short reason), or empty text when it can. Set-up itself
// trusts its text; the command loop asks this first.
std::string fenError(const std::string& fen, bool chess960);

// The board picture of the `d` command, up to and including the checkers line.
std::ostream& printPosition(std::ostream& os, const Position& pos);
