#include <iostream>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "nnue/nnue.h"
#include "platform/command_line.h"
#include "tablebases/tablebases.h"
#include "uci/command_loop.h"
#include "uci/engine_options.h"
#include "uci/identification.h"

int main(int argc, char* argv[]) {
    std::cout << engineIdentity(false) << std::endl;
    CommandLine::record(argc, argv);
    fillOptions(Options);

    Eval::buildPieceSquareTables();
    buildAttackTables();
    initZobrist();
    Eval::buildKpkBitbase();
    Eval::buildEndgameRegistry();

    // The search threads and their table are created here once the thread pool is wired in.
    Tablebases::init(Options["SyzygyPath"].text());
    Eval::NNUE::init(Options["Use NNUE"].number() != 0, Options["EvalFile"].text());

    commandLoop(argc, argv);
    return 0;
}
