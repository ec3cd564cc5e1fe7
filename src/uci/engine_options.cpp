// Filling the option table and turning its values into the search's options.
#include "uci/engine_options.h"

#include "nnue/nnue.h"
#include "search/engine.h"
#include "tablebases/tablebases.h"
#include "uci/debug_log.h"
#include "uci/search_report_text.h"

namespace {

// The network, the tablebases and the table are read by a running search: replace them only
// after ending it.
void endSearch(Engine& engine) {
    // Before any threads exist there is no search to end; options can be set that early, as the
    // table is filled before the threads start.
    if (engine.threads.size())
        engine.threads.endSearch();
}

}  // namespace

// The actions that capture hold references to the caller's table and engine, so both must stay in
// place while options can be set. An action returns an empty text on success and otherwise the
// reason for refusing.
void fillOptions(OptionTable& table, Engine& engine) {
    // Serves both network options: it ignores the option it is handed and reads the pair from the
    // table, so changing either one loads with the current value of the other. The table must
    // therefore hold the new value before this runs.
    auto loadNetwork = [&table, &engine](const Option&) {
        endSearch(engine);
        Eval::NNUE::init(engine.network, table["Use NNUE"].number() != 0, table["EvalFile"].text());
        return std::string();
    };

    table.add("Debug Log File", Option::string("", [](const Option& o) { return startDebugLog(o.text()); }));
    table.add("Contempt", Option::spin(24, -100, 100));
    table.add("Analysis Contempt", Option::combo("Both var Off var White var Black var Both", "Both"));
    // Both refuse what the system cannot give and keep the engine as it was; both leave the
    // engine as a fresh one is, table and histories cleared.
    table.add("Threads", Option::spin(1, 1, 512, [&table, &engine](const Option& o) {
                  // "Hash" is added only after this option; the lookup works because it happens
                  // when "Threads" is set, not while the table is being filled.
                  if (!engine.threads.setThreadCount(std::size_t(o.number()), std::size_t(table["Hash"].number())))
                      return "the system cannot give " + o.text() + " search threads";
                  // Spelled as a string because both returns of the lambda must deduce the same
                  // type; a bare "" would not compile.
                  return std::string();
              }));
    table.add("Hash", Option::spin(16, 1, MaxTableMebibytes, [&engine](const Option& o) {
                  if (!engine.threads.setTableSize(std::size_t(o.number())))
                      return "the system cannot give " + o.text() + " MiB";
                  return std::string();
              }));
    table.add("Clear Hash", Option::button([&table, &engine](const Option&) {
                  // The path is looked up when the button is pressed, so a "SyzygyPath" set since
                  // the table was filled is the one passed on.
                  engine.threads.clearSearch(table["SyzygyPath"].text(), standardOutputListener());
                  return std::string();
              }));
    table.add("Ponder", Option::check(false));
    table.add("MultiPV", Option::spin(1, 1, 500));
    table.add("Skill Level", Option::spin(20, 0, 20));
    table.add("Move Overhead", Option::spin(10, 0, 5000));
    table.add("Slow Mover", Option::spin(100, 10, 1000));
    table.add("nodestime", Option::spin(0, 0, 10000));
    table.add("UCI_Chess960", Option::check(false));
    table.add("UCI_AnalyseMode", Option::check(false));
    table.add("UCI_LimitStrength", Option::check(false));
    table.add("UCI_Elo", Option::spin(DefaultElo, MinElo, MaxElo));
    table.add("UCI_ShowWDL", Option::check(false));
    table.add("SyzygyPath", Option::string(EmptyText, [&engine](const Option& o) {
                  endSearch(engine);
                  Tablebases::init(engine.tablebases, o.text(), standardOutputListener());
                  return std::string();
              }));
    table.add("SyzygyProbeDepth", Option::spin(1, 1, 100));
    table.add("Syzygy50MoveRule", Option::check(true));
    table.add("SyzygyProbeLimit", Option::spin(7, 0, 7));
    table.add("Use NNUE", Option::check(true, loadNetwork));
    table.add("EvalFile", Option::string(Eval::NNUE::DefaultNetworkName, loadNetwork));
}

// Builds a new set of values at each call, looking them up by the names fillOptions gave them.
// Check options are numbers in the table, so `!= 0` makes them bools. "Threads", "Hash" and
// "SyzygyPath" are not copied: their actions have already applied them to the engine.
SearchOptions searchOptions(const OptionTable& table) {
    SearchOptions o;
    o.multiPv = int(table["MultiPV"].number());
    o.skillLevel = int(table["Skill Level"].number());
    o.limitStrength = table["UCI_LimitStrength"].number() != 0;
    o.elo = int(table["UCI_Elo"].number());
    o.contempt = int(table["Contempt"].number());
    o.analysisContempt = table["Analysis Contempt"].text();
    o.analyseMode = table["UCI_AnalyseMode"].number() != 0;
    o.moveOverhead = int(table["Move Overhead"].number());
    o.slowMover = int(table["Slow Mover"].number());
    o.nodestime = int(table["nodestime"].number());
    o.ponder = table["Ponder"].number() != 0;
    o.showWdl = table["UCI_ShowWDL"].number() != 0;
    o.syzygyProbeDepth = int(table["SyzygyProbeDepth"].number());
    o.syzygy50MoveRule = table["Syzygy50MoveRule"].number() != 0;
    o.syzygyProbeLimit = int(table["SyzygyProbeLimit"].number());
    o.useNnue = table["Use NNUE"].number() != 0;
    o.evalFile = table["EvalFile"].text();
    return o;
}
