// The hash keys of pieces, castling, en passant and side, and the cuckoo tables of reversible moves.
#include "board/position.h"

ZobristTable ZobristKeys;
Key CuckooKeys[8192];
Move CuckooMoves[8192];

void initZobrist() {
    RandomGenerator rng(1070372);
    for (Piece pc : AllRealPieces)
        for (Square s = SqA1; s <= SqH8; ++s)
            ZobristKeys.piece[pc][s] = rng.next();
    for (Key& k : ZobristKeys.enPassant)
        k = rng.next();
    for (Key& k : ZobristKeys.castling)
        k = rng.next();
    ZobristKeys.side = rng.next();
    ZobristKeys.noPawns = rng.next();
    for (Square s = SqA1; s <= SqH8; ++s)
        ZobristKeys.castlingRook[s] = rng.next();
    for (Square corner : {SqA1, SqH1, SqA8, SqH8})
        ZobristKeys.castlingRook[corner] = 0;

    // Every reversible piece move, keyed by the key change it causes, so that a repetition one
    // move ahead is found with at most two probes.
    for (int i = 0; i < 8192; ++i) {
        CuckooKeys[i] = 0;
        CuckooMoves[i] = NoMove;
    }
    for (Piece pc : AllRealPieces) {
        if (typeOf(pc) == Pawn)
            continue;
        for (Square s1 = SqA1; s1 <= SqH8; ++s1)
            for (Square s2 = s1 + 1; s2 <= SqH8; ++s2) {
                if (!(PseudoAttackTable[typeOf(pc)][s1] & SquareMask[s2]))
                    continue;
                Key key = ZobristKeys.piece[pc][s1] ^ ZobristKeys.piece[pc][s2] ^ ZobristKeys.side;
                Move move = makeMove(s1, s2);
                int i = cuckooH1(key);
                while (true) {
                    Key heldKey = CuckooKeys[i];
                    Move heldMove = CuckooMoves[i];
                    CuckooKeys[i] = key;
                    CuckooMoves[i] = move;
                    if (heldMove == NoMove)
                        break;
                    key = heldKey;
                    move = heldMove;
                    i = i == cuckooH1(key) ? cuckooH2(key) : cuckooH1(key);
                }
            }
    }
}
