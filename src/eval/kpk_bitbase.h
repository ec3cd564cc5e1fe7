// King and pawn against king, solved at start-up: one bit per position, set when the pawn
// side wins. Positions are seen with the pawn side as White and the pawn on files a-d.
#pragma once

#include "board/types.h"

bool probeKpk(Square whiteKing, Square whitePawn, Square blackKing, Color sideToMove);
