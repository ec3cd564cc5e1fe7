// The program's entry: start-up in its fixed order, the command loop, and the end.
#include <iostream>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "nnue/nnue.h"
#include "platform/cluster.h"
#include "platform/command_line.h"
#include "platform/fatal_error.h"
#include "search/engine.h"
#include "uci/command_loop.h"
#include "uci/search_report_text.h"
#include "uci/identification.h"

int main(int argc, char* argv[]) {
    if (!Cluster::start(argc, argv))
        return 0;
    exitWhenOutOfMemory();
    std::cout << engineIdentity(false) << std::endl;
    CommandLine::record(argc, argv);

    Eval::buildPieceSquareTables();
    buildAttackTables();
    initZobrist();
    Eval::buildKpkBitbase();
    Eval::buildEndgameRegistry();

    // The program's only engine: a failure it reports ends the program, as interfaces expect.
    CommandLoop loop(EngineFailurePolicy::EndProgram);
    Engine& engine = loop.engine();
    const OptionTable& options = loop.options();
    if (!engine.threads.setThreadCount(std::size_t(options["Threads"].number()),
                                       std::size_t(options["Hash"].number())))
        exitWithError("Failed to create a search thread.");
    engine.threads.clearSearch(options["SyzygyPath"].text(), standardOutputListener());
    Eval::NNUE::init(engine.network, options["Use NNUE"].number() != 0, options["EvalFile"].text());

    const int status = loop.run(argc, argv);
    engine.threads.setThreadCount(0, 0);
    Cluster::finish();
    return status;
}
