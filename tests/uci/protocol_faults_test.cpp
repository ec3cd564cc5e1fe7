// End-to-end: inputs that once crashed the engine, hung it or were dropped without a word, each
// as a short scripted session with the real binary.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "../support/test_directory.h"
#include "engine_process.h"
#include "nnue/embedded_network.h"
#include "nnue/network_parameters.h"

namespace {

// One step of a session: a line to send, a line to wait for (lines before it are passed over),
// or the very next line.
struct Step {
    // Next also proves that the engine printed nothing else in between; use Await where other
    // output, such as info lines, may come first.
    enum Kind { Send, Await, Next } kind;
    // A pattern is searched for within the line, so it has to carry its own ^ and $ where matching
    // a part is not enough. Names in braces, such as {net}, are replaced by paths before use.
    std::string text;  // the line, or a regular expression for the line looked for
};
Step send(const std::string& line) { return {Step::Send, line}; }
Step await(const std::string& pattern) { return {Step::Await, pattern}; }
Step next(const std::string& pattern) { return {Step::Next, pattern}; }

// One session with a new engine process. The steps run in order, and the name is attached to the
// messages of a failure.
struct Case {
    const char* name;
    std::vector<Step> steps;
    // Compared with what finish returns. The case in which the engine ends by itself, before quit,
    // sets "exit status 1" here.
    const char* exit = "";  // how the engine ends after "quit": empty for exit status 0
};

// Files the sessions name: {fifo} a named pipe, {net} a network whose output bias is INT_MAX,
// {sparse} a valid header claiming a description of 0xFFFFFFF0 bytes in a file of that length,
// {tables} a directory whose one table is an empty file.
class ProtocolFaults : public ::testing::Test {
protected:
    // Each test gets its own directory, and the files named above exist only in a test that
    // creates them.
    void SetUp() override {
        directory = freshTestDirectory("corvatine_faults_");
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string path(const char* name) const { return (directory / name).string(); }

    // A shell script in the test's directory, ready to run; returns its path.
    std::string script(const char* name, const std::string& body) const {
        const std::string file = path(name);
        // The temporary stream is closed at the end of this statement, so the body is complete
        // before the file is made executable and started.
        std::ofstream(file) << "#!/bin/sh\n" << body;
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

    std::string expand(std::string text) const {
        // The first pair is written out so that the list's type can be deduced: a const char* key
        // with a string, which is why the key's length comes from strlen. The inner loop repeats
        // until the key is gone; it would not end for a path that contained its own key.
        for (const auto& [key, value] : {std::pair{"{fifo}", path("pipe.nnue")}, {"{net}", path("extreme.nnue")},
                                         {"{sparse}", path("sparse.nnue")}, {"{tables}", path("tables")}})
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, std::strlen(key), value);
        return text;
    }

    // Runs the steps (after the identification line), then "quit"; a failed step ends the case.
    void run(const Case& c, const std::string& program = CORVATINE_BINARY) {
        SCOPED_TRACE(c.name);
        EngineProcess engine(program);
        std::string line;
        // The identification line is read first; otherwise a case that begins with a Next step
        // would take it for the reply.
        ASSERT_EQ(engine.readLine(line, now() + 20000), EngineProcess::Read::Line);
        for (const Step& step : c.steps) {
            const std::string text = expand(step.text);
            if (step.kind == Step::Send) {
                // Nothing is read after a send, so consecutive sends can reach an engine that is
                // still searching, as the cases with go infinite need.
                engine.send(text);
                continue;
            }
            const std::regex pattern(text);
            bool found = false;
            // The deadline starts anew with each line read, so it limits the silence between lines
            // and not the length of the whole step. A time-out or the end of the output leaves
            // found false.
            while (!found && engine.readLine(line, now() + 20000) == EngineProcess::Read::Line) {
                found = std::regex_search(line, pattern);
                if (step.kind == Step::Next)
                    break;
            }
            // A failure returns from run without sending quit, and the caller's loop goes on with
            // the next case.
            ASSERT_TRUE(found) << (step.kind == Step::Next ? "next line " : "no line ") << text << " (last read: " << line
                               << ")";
        }
        engine.send("quit");
        EXPECT_EQ(engine.finish(now() + 20000), c.exit);
    }

    std::filesystem::path directory;
};

TEST_F(ProtocolFaults, EachReproducerIsAnsweredAndLeavesTheEngineWorking) {
    // Opening a named pipe for reading normally blocks until some process opens it for writing,
    // and nothing here does, so a loader that simply opened it would hang.
    ASSERT_EQ(mkfifo(path("pipe.nnue").c_str(), 0600), 0);
    std::filesystem::create_directory(path("tables"));
    // The name announces king and rook against king, which is enough for the engine to count 1
    // tablebase. The empty content matters once a position with these pieces is probed.
    std::ofstream(path("tables") + "/KRvK.rtbw").flush();
    {
        // Output bias INT_MAX: the network's raw value must saturate.
        using namespace Eval::NNUE;
        // A copy, since the embedded network must stay as it is. Four bytes are overwritten and
        // none added, so apart from the bias the file remains a valid network.
        std::string bytes(embeddedNetwork());
        std::uint32_t descriptionLength;
        // The description's length is the 4-byte field at offset 8. memcpy is used because the
        // bytes have no guaranteed alignment for a 32-bit read.
        std::memcpy(&descriptionLength, bytes.data() + 8, 4);
        // Offset of the output bias, found by walking the file: 12 bytes of header, the
        // description, 4 bytes, then the 2-byte biases and weights of the feature layer. After 4
        // more bytes come two hidden layers, each with 4-byte biases and 1-byte weights, the first
        // fed by TransformedSize inputs and the second by HiddenSize. The output bias follows
        // directly. A change in the file's layout must be repeated here, or the write below lands
        // on another parameter.
        const std::size_t bias5 = 12 + descriptionLength + 4 + 2 * HalfDimensions + 2 * std::size_t(FeatureCount) *
                                  HalfDimensions + 4 + 4 * HiddenSize + HiddenSize * TransformedSize + 4 * HiddenSize +
                                  HiddenSize * HiddenSize;
        const std::int32_t extreme = INT_MAX;
        std::memcpy(bytes.data() + bias5, &extreme, 4);
        std::ofstream(path("extreme.nnue"), std::ios::binary) << bytes;

        // Mostly a hole: no disk space is used for the description.
        const std::uint32_t huge = 0xFFFFFFF0u;
        {
            // The inner block closes the stream, so its 12 bytes are in the file before the length
            // is set below.
            std::ofstream sparse(path("sparse.nnue"), std::ios::binary);
            sparse.write(bytes.data(), 8).write(reinterpret_cast<const char*>(&huge), 4);
        }
        // The real length with the description's share exchanged for the claimed one: a file of
        // 1000 bytes with a description of 100 would become 900 plus 4294967280. The header then
        // agrees with the file's length, so comparing the two does not expose it.
        std::filesystem::resize_file(path("sparse.nnue"), bytes.size() - descriptionLength + huge);
    }
    // The white rook on b1 is pinned between the black rook on a1 and its own king on e1. It can
    // go to a1, c1 and d1, and the king has five moves, which makes the 8 expected below. Castling
    // would be a ninth: the rook jumps to d1, the rank opens, and the black rook attacks the king
    // on c1.
    const std::string inner = "position fen 4k3/8/8/8/8/8/8/rR2K3 w Q - 0 1";
    // Each case has its own engine, so no state carries over. A readyok at the end shows that the
    // engine still reads its input. Two clock cases use the limits of a signed 64-bit number; the
    // largest would let the search run on far too long, so stop ends it after depth 6. In the
    // cases with go infinite no stop is sent: the command that follows has to end the search, so
    // go depth 3 leads to two bestmove lines. Where bestmove is awaited before readyok, that order
    // is part of the check.
    const Case cases[] = {
        // Crashes and wrong results.
        {"castling right of an inner rook", {send(inner), send("go perft 1"), await("^Nodes searched: 8$"),
                                             send("go perft 3"), await("^Nodes searched: 1400$")}},
        {"illegal castling, then a search", {send(inner + " moves e1c1"), next("^info string Illegal move e1c1: "),
                                              send("go depth 5"), await("^bestmove ")}},
        {"perft deeper than the stack", {send("go perft 2500"), next("^info string go: perft 2500 ignored, allowed a whole number from 1 to 246$"),
                                         send("isready"), next("^readyok$")}},
        {"huge halfmove clock", {send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 999999999 1"),
                                 next("^info string Invalid FEN: halfmove clock above 10000$"),
                                 send("go depth 4"), await("^bestmove ")}},
        {"largest clock", {send("position startpos"), send("go wtime 9223372036854775807 btime 1000"),
                           await("^info depth 6 "), send("stop"), await("^bestmove ")}},
        {"smallest clock", {send("position startpos"), send("go wtime -9223372036854775808 btime 1000"),
                            await("^bestmove ")}},
        {"network with an extreme output bias",
         {send("setoption name EvalFile value {net}"), send("eval"), await("^NNUE evaluation: +-?[0-9]{1,3}\\.[0-9]{2} "),
          send("go depth 5"), await("^bestmove ")}},
        // Hangs.
        {"network file with a huge description",
         {send("setoption name EvalFile value {sparse}"), send("isready"), next("^readyok$"),
          send("setoption name EvalFile value nn-62ef826d1a6d.nnue"), send("go depth 3"), await("^bestmove ")}},
        {"network file that is a pipe", {send("setoption name EvalFile value {fifo}"), send("isready"),
                                          next("^readyok$"), send("setoption name EvalFile value nn-62ef826d1a6d.nnue"),
                                          send("go depth 3"), await("^bestmove ")}},
        {"bench without a limit", {send("bench 16 1 0"), next("^info string bench: limit '0' refused"),
                                   send("isready"), next("^readyok$")}},
        {"long bench, then stop", {send("bench 16 1 100"), send("isready"), await("^readyok$"), await("^info depth 3 "),
                                   send("stop"),
                                   await("^bestmove "), send("isready"), await("^readyok$")}},
        {"long bench, then quit", {send("bench 16 1 100"), send("isready"), await("^readyok$")}},
        {"perft, then stop", {send("go perft 9"), send("isready"), next("^readyok$"), send("stop"),
                              next("^info string perft stopped: "), send("isready"), next("^readyok$")}},
        {"perft, then quit", {send("go perft 9"), send("isready"), next("^readyok$")}},
        // The board's table lines probe the damaged table, whose report takes the output lock:
        // `d` must not hold it meanwhile.
        {"damaged table shown by d",
         {send("setoption name SyzygyPath value {tables}"), next("^info string Found 1 tablebases$"),
          send("position fen 8/8/3k4/8/8/8/2R5/4K3 w - - 0 1"), send("d"), send("isready"),
          await("^Tablebases DTZ: "), next("^readyok$"), send("go depth 5"), await("^bestmove ")}},
        {"go during go infinite", {send("go infinite"), send("go depth 3"), await("^bestmove "), await("^bestmove ")}},
        {"ucinewgame during go infinite", {send("go infinite"), send("ucinewgame"), send("isready"),
                                           await("^bestmove "), next("^readyok$")}},
        {"Threads during go infinite", {send("go infinite"), send("setoption name Threads value 2"), send("isready"),
                                        await("^bestmove "), next("^readyok$")}},
        {"Hash during go infinite", {send("go infinite"), send("setoption name Hash value 32"), send("isready"),
                                     await("^bestmove "), next("^readyok$")}},
        {"EvalFile during go infinite", {send("go infinite"), send("setoption name EvalFile value {net}"),
                                         send("isready"), await("^bestmove "), next("^readyok$")}},
        {"SyzygyPath during go infinite", {send("go infinite"), send("setoption name SyzygyPath value /nowhere"),
                                           send("isready"), await("^bestmove "), await("^readyok$")}},
        {"go ponder, then ucinewgame", {send("go ponder"), send("ucinewgame"), send("isready"), await("^bestmove "),
                                        next("^readyok$")}},
        {"clock of zero with increments", {send("go wtime 0 btime 0 winc 1000 binc 1000"), await("^bestmove ")}},
        {"clock word that is no number", {send("go btime abc wtime 1000"), next("^info string go: btime abc ignored"),
                                          await("^bestmove ")}},
        {"clock beyond 64 bits", {send("go wtime 99999999999999999999"),
                                  next("^info string go: wtime 99999999999999999999 ignored"), await("^bestmove ")}},
        // Mistakes that went unanswered, or ended the engine.
        {"bench limit type", {send("bench 16 1 3 default Depth"), next("^info string bench: limit type 'Depth' refused"),
                              send("bench 16 1 3 default bogus"), next("^info string bench: limit type 'bogus' refused"),
                              send("isready"), next("^readyok$")}},
        {"bench evaluation", {send("bench 16 1 3 default depth Classical"),
                              next("^info string bench: evaluation 'Classical' refused, allowed mixed, classical or NNUE$"),
                              send("isready"), next("^readyok$")}},
        {"debug log in a missing directory",
         {send("setoption name Debug Log File value /nonexistent/dir/log.txt"),
          next("^info string Option Debug Log File: value '/nonexistent/dir/log.txt' refused, cannot open "
               "/nonexistent/dir/log.txt: No such file or directory"),
          send("isready"), next("^readyok$")}},
        {"debug log and bench positions that are no regular files",
         {send("setoption name Debug Log File value /dev/zero"),
          next("^info string Option Debug Log File: value '/dev/zero' refused, /dev/zero is not a regular file; "),
          send("bench 16 1 3 /dev/zero depth"), next("^info string bench: /dev/zero is not a regular file"),
          send("bench 16 1 3 / depth"), next("^info string bench: / is not a regular file"),
          send("isready"), next("^readyok$")}},
        {"illegal moves in position",
         {send("position startpos moves e2e4 e7e5 g1g5 b8c6"), next("^info string Illegal move g1g5: "), send("d"),
          await("^Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2$"),
          send("position startpos moves E2E4"), await("^info string Illegal move E2E4: "),
          send("position startpos moves O-O"), next("^info string Illegal move O-O: "),
          send("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8"), next("^info string Illegal move a7a8: ")}},
        {"refused option values",
         {send("setoption name Threads value 0"),
          next("^info string Option Threads: value '0' refused, allowed a whole number from 1 to 512; "),
          send("setoption name Threads value 9999"), next("^info string Option Threads: value '9999' refused"),
          send("setoption name Threads value abc"), next("^info string Option Threads: value 'abc' refused"),
          send("setoption name Threads value 512.0000001"),
          next("^info string Option Threads: value '512.0000001' refused"),
          send("setoption name Hash value -1"), next("^info string Option Hash: value '-1' refused"),
          send("setoption name Analysis Contempt value Sideways"),
          next("^info string Option Analysis Contempt: value 'Sideways' refused, allowed one of Both, Off, White, "
               "Black; "),
          send("isready"), next("^readyok$")}},
        {"blank lines", {send(""), send("   "), send("isready"), next("^readyok$")}},
        {"help", {send("help"), next("^Corvatine, a chess engine"), await("^  bench "),
                  await("^  EvalFile type string default nn-62ef826d1a6d.nnue$")}},
        {"missing network",
         {send("setoption name EvalFile value nowhere.nnue"), send("go depth 1"),
          await("^info string ERROR: The default network is built into the engine: set EvalFile back to "
                "nn-62ef826d1a6d.nnue to use it, or give the path of a network file.$")},
         "exit status 1"},
    };
    for (const Case& c : cases)
        run(c);
}

// A line of standard error written while a line of output is half written (by another thread
// in the engine) must not split it: the two streams are read apart.
TEST_F(ProtocolFaults, OutputAndErrorLinesWrittenAtOnceStayWhole) {
    // The script finishes its error line between the two halves of an output line. Read through
    // one shared pipe, this would give "first half, an error line" and then "second half".
    EngineProcess engine(
        script("interleaved.sh", "printf 'first half, '\nprintf 'an error line\\n' >&2\nprintf 'second half\\n'\n"), true);
    // finish comes first: it waits for the script to end, and the lines gathered until then are
    // taken from the buffer afterwards.
    EXPECT_EQ(engine.finish(now() + 20000), "");
    std::vector<std::string> lines;
    for (std::string line; engine.bufferedLine(line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first half, second half", "an error line"}));
}

// Under a memory limit the engine may refuse the threads, or be left without room for its
// network, but it ends only with its own message.
TEST_F(ProtocolFaults, RefusedMemoryEndsWithTheEnginesOwnMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer needs more address space than the limits leave";
#endif
    // Two endings are accepted: a line beginning with "Failed to allocate" or "Failed to create",
    // or exactly the termination notice. The group keeps ^ in force for both alternatives.
    const std::regex ownMessage("^(Failed to (allocate|create) |info string ERROR: The engine will be terminated now\\.$)");
    for (int megabytes : {100, 200, 400, 800}) {
        SCOPED_TRACE(megabytes);
        // ulimit -v counts in KiB, so 100 becomes 102400. exec replaces the shell by the engine,
        // which keeps the limit in force and makes the exit status the engine's own.
        EngineProcess engine(
            script("limited.sh", "ulimit -v " + std::to_string(megabytes * 1024) + "\nexec " CORVATINE_BINARY "\n"),
            true);
        for (const char* line : {"setoption name Threads value 16", "go depth 3", "isready", "quit"})
            engine.send(line);
        const std::string exit = engine.finish(now() + 60000);
        std::vector<std::string> lines;
        for (std::string line; engine.bufferedLine(line);)
            lines.push_back(line);
        // Guards the call of lines.back() below, which is undefined on an empty vector.
        ASSERT_FALSE(lines.empty());
        // Status 0 means the engine managed within the limit, with or without the 16 threads, and
        // then it must have answered isready.
        if (exit.empty())
            EXPECT_NE(std::find(lines.begin(), lines.end(), "readyok"), lines.end());
        else {
            // Status 1 with the engine's message as the last line rules out a death by signal,
            // such as an abort after an uncaught bad_alloc.
            EXPECT_EQ(exit, "exit status 1");
            EXPECT_TRUE(std::regex_search(lines.back(), ownMessage)) << lines.back();
        }
    }
}

// More threads than the memory the process may have are refused like a table too large: the
// old thread count stays and searches.
TEST_F(ProtocolFaults, ThreadsTheSystemCannotGiveAreRefusedAndTheOldOnesKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
    // 3000000 KiB leaves less than 6 MiB of address space for each of 512 threads.
    EngineProcess engine(script("limited.sh", "ulimit -v 3000000\nexec " CORVATINE_BINARY "\n"), true);
    // The end of the input lets the search reach its depth.
    for (const char* line : {"setoption name Threads value 512", "isready", "go depth 6", "isready"})
        engine.send(line);
    EXPECT_EQ(engine.finish(now() + 60000), "");
    std::vector<std::string> lines;
    for (std::string line; engine.bufferedLine(line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "info string Option Threads: value '512' refused, the system cannot give 512 search "
                        "threads; the option keeps its value");
    EXPECT_EQ(lines[2], "readyok");
    // rfind at position 0 tests for a prefix. A count of 1 shows that the search after the refusal
    // reached depth 6 and gave one answer.
    for (const char* reply : {"info depth 6 ", "bestmove "})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.rfind(reply, 0) == 0; }),
                  1)
            << reply;
}

}  // namespace
