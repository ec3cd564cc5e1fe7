/*
 * Checks the text side of the UCI protocol at two levels. The first tests call scoreText and
 * pvLineText directly and compare single strings. The later ones drive a ProtocolListener over two
 * string streams and compare everything it wrote, so a changed space, line end or order of reports
 * fails them. Each listener test collects the output of several calls in one buffer, which means
 * the calls and the expected lines must stay in the same order.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "uci/search_report_text.h"

namespace {

TEST(ScoreText, CentipawnsBelowTheMateRangeAndMovesToMateAboveIt) {
    // Centipawns are the value times 100 over 208, cut towards zero: 207 gives 99.5 and prints 99,
    // and -1 prints 0 without a sign. The mate figures fit a mate value of 32000 counted in plies.
    // The winning side rounds up, so 31997 is 3 plies and prints mate 2; the losing side rounds
    // down, so -31999 is 1 ply and prints mate 0. The pair 31753 and 31754 pins the border between
    // the two forms.
    const struct { int value; const char* text; } cases[] = {
        {0, "cp 0"},          {-1, "cp 0"},          {1, "cp 0"},
        {208, "cp 100"},      {-208, "cp -100"},     {207, "cp 99"},    {-207, "cp -99"},
        {31753, "cp 15265"},  {-31753, "cp -15265"},
        {31754, "mate 123"},  {31999, "mate 1"},     {31998, "mate 1"}, {31997, "mate 2"},
        {-31754, "mate -123"}, {-31998, "mate -1"},  {-31999, "mate 0"}, {-32000, "mate 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoreText(Value(c.value)), c.text) << "value " << c.value;
}

TEST(PvLineText, EveryFieldInTheProtocolsOrder) {
    PvLine line;
    line.depth = 12;
    line.selectiveDepth = 17;
    line.multiPv = 2;
    // Three plies to mate are two moves of the winning side, hence "mate 2" below.
    line.score = Value(MateValue - 3);
    line.nodes = 123456;
    line.nodesPerSecond = 654321;
    line.tablebaseHits = 7;
    line.time = 189;
    line.pv = {makeMove(SqE2, SqE4), makeMove(SqE7, SqE5)};
    // The win-draw-loss figures and hashfull have not been set yet, and the expected line leaves
    // both fields out instead of printing zeros.
    EXPECT_EQ(pvLineText(line),
              "info depth 12 seldepth 17 multipv 2 score mate 2 nodes 123456 nps 654321 tbhits 7 time 189 pv e2e4 e7e5");

    line.score = Value(-208);
    line.wdl = WinDrawLoss{29, 650, 321};
    line.hashfull = 42;
    // An exact score has no marker. The other two put theirs after the wdl figures and before
    // nodes.
    const struct { ScoreBound bound; const char* marker; } bounds[] = {
        {ScoreBound::Exact, ""}, {ScoreBound::Lower, " lowerbound"}, {ScoreBound::Upper, " upperbound"}};
    for (const auto& b : bounds) {
        line.bound = b.bound;
        EXPECT_EQ(pvLineText(line), std::string("info depth 12 seldepth 17 multipv 2 score cp -100 wdl 29 650 321") +
                                        b.marker + " nodes 123456 nps 654321 hashfull 42 tbhits 7 time 189 pv e2e4 e7e5");
    }
}

TEST(ProtocolListener, WritesEachReportAsItsLines) {
    std::ostringstream out, errors;
    ProtocolListener listener(out, errors);
    // Fields left alone keep their defaults, which the expected lines show: zeros throughout,
    // multipv 1 and no bound marker.
    PvLine first, second;
    first.pv = {makeMove(SqE2, SqE4)};
    second.multiPv = 2;
    second.pv = {makeMove(SqD2, SqD4)};
    listener.onPvLines({first, second});
    listener.onNoLegalMoves(Value(-MateValue));
    listener.onCurrentMove({7, makeMove(SqG1, SqF3), 3, false});
    // Castling is stored as the king moving onto its own rook's square. The last argument of
    // onBestMove picks the notation: false prints e1g1, true prints e1h1.
    const Move castling = makeMove<Castling>(SqE1, SqH1);
    listener.onBestMove({castling, makeMove(SqE7, SqE5), false});
    listener.onBestMove({castling, NoMove, true});
    // Without a best move the text is "(none)"; a missing ponder move merely drops the ponder
    // part, as in the call before.
    listener.onBestMove({NoMove, NoMove, false});
    listener.onPerftMove(makeMove(SqA2, SqA3), 20, false);
    // The flag tells a finished count from a stopped one. A finished total stands between blank
    // lines, while a stopped one becomes an info string.
    listener.onPerftTotal(400, false);
    listener.onPerftTotal(20, true);
    listener.onPerftRefused(300, 246);
    EXPECT_EQ(out.str(),
              "info depth 0 seldepth 0 multipv 1 score cp 0 nodes 0 nps 0 tbhits 0 time 0 pv e2e4\n"
              "info depth 0 seldepth 0 multipv 2 score cp 0 nodes 0 nps 0 tbhits 0 time 0 pv d2d4\n"
              "info depth 0 score mate 0\n"
              "info depth 7 currmove g1f3 currmovenumber 3\n"
              "bestmove e1g1 ponder e7e5\n"
              "bestmove e1h1\n"
              "bestmove (none)\n"
              "a2a3: 20\n"
              "\nNodes searched: 400\n\n"
              "info string perft stopped: 20 leaves counted below the moves listed\n"
              "info string perft depth 300 refused: allowed 1 to 246\n");
    EXPECT_EQ(errors.str(), "");
}

TEST(ProtocolListener, MessagesOfTheEvaluationAndTheTables) {
    std::ostringstream out, errors;
    ProtocolListener listener(out, errors);
    listener.onEvaluationInUse(true, "nn-62ef826d1a6d.nnue");
    // With the network off, the file name passed in does not appear in the message.
    listener.onEvaluationInUse(false, "nowhere.nnue");
    listener.onTablebasesFound(0);
    listener.onTablebasesFound(35);
    // The reason is placed after a colon and closed with a full stop, so callers pass it without
    // one. The default network's name also appears, though it is not an argument.
    listener.onNetworkMissing("nowhere.nnue", "not found in the working directory nor in /opt/");
    EXPECT_EQ(out.str(),
              "info string NNUE evaluation using nn-62ef826d1a6d.nnue enabled\n"
              "info string classical evaluation enabled\n"
              "info string Found 0 tablebases\n"
              "info string Found 35 tablebases\n"
              "info string ERROR: If the UCI option \"Use NNUE\" is set to true, network evaluation parameters "
              "compatible with the engine must be available.\n"
              "info string ERROR: The option is set to true, but the network file nowhere.nnue was not loaded: not "
              "found in the working directory nor in /opt/.\n"
              "info string ERROR: The UCI option EvalFile might need to specify the full path, including the "
              "directory name, to the network file.\n"
              "info string ERROR: The default network is built into the engine: set EvalFile back to "
              "nn-62ef826d1a6d.nnue to use it, or give the path of a network file.\n"
              "info string ERROR: The engine will be terminated now.\n");

    // Damaged tables are reported on the error stream without an "info string" prefix, and the
    // wording depends on the kind of damage.
    listener.onDamagedTable("/tables/KRvK.rtbw", Tablebases::TableDamage::WrongSize);
    listener.onDamagedTable("/tables/KPvK.rtbz", Tablebases::TableDamage::BadContents);
    EXPECT_EQ(errors.str(), "Corrupt tablebase file /tables/KRvK.rtbw\nCorrupted table in file /tables/KPvK.rtbz\n");
}

}  // namespace
