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

// Brings up the cluster, fills the lookup tables, sizes the thread pool and loads the network,
// then hands control to the command loop until it returns. Teardown runs the other way: the search
// is waited for, the threads go, and the cluster ends last.
int main(int argc, char* argv[]) {
    // A false result ends the process with status 0 before anything is printed or built.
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

    CommandLoop loop;
    Engine& engine = loop.engine();
    const OptionTable& options = loop.options();
    engine.threads.setThreadCount(std::size_t(options["Threads"].number()), std::size_t(options["Hash"].number()));
    engine.threads.clearSearch(options["SyzygyPath"].text(), standardOutputListener());
    // A failed load does not stop start-up: the reason stays in engine.network until verifyNetwork
    // reports it.
    Eval::NNUE::init(engine.network, options["Use NNUE"].number() != 0, options["EvalFile"].text());

    loop.run(argc, argv);
    engine.threads.waitForSearchFinished();  // a search the command line started runs to its end
    engine.threads.setThreadCount(0, 0);
    Cluster::finish();
    return 0;
}
