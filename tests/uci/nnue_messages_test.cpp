// What the real binary says about its network before a search or `eval`, and when it gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "uci/engine_run.h"

namespace {

// The closing newline belongs to the text: the comparison below covers exactly this many
// characters, so it also proves that the line ends here.
const std::string Enabled = "info string NNUE evaluation using nn-62ef826d1a6d.nnue enabled\n";
const std::string Classical = "info string classical evaluation enabled\n";

// The folder the engine looks in beside the working directory: its own.
std::string engineDirectory() {
    // Resolving links and adding the slash matter because the result is compared character by
    // character with the path in the engine's message.
    return std::filesystem::canonical(CORVATINE_BINARY).parent_path().string() + "/";
}

// Builds the five error lines, each with its own prefix. `name` must be spelt as it was given to
// EvalFile, and `reason` comes without a full stop, which is added here.
std::string errorLines(const std::string& name, const std::string& reason) {
    const std::string prefix = "info string ERROR: ";
    return prefix +
           "If the UCI option \"Use NNUE\" is set to true, network evaluation parameters compatible with the engine "
           "must be available.\n" +
           prefix + "The option is set to true, but the network file " + name + " was not loaded: " + reason + ".\n" +
           prefix +
           "The UCI option EvalFile might need to specify the full path, including the directory name, to the "
           "network file.\n" +
           prefix +
           "The default network is built into the engine: set EvalFile back to nn-62ef826d1a6d.nnue to use it, "
           "or give the path of a network file.\n" +
           prefix + "The engine will be terminated now.\n";
}

TEST(NnueMessages, EachCheckReportsTheEvaluationOrEndsTheProgram) {
    const std::string missing = "not found in the working directory nor in " + engineDirectory();
    // A network cut short by a byte.
    const std::string cut = ::testing::TempDir() + "corvatine_cut.nnue";
    {
        std::ifstream in(CORVATINE_SOURCE_DIR "/src/nnue/networks/nn-62ef826d1a6d.nnue", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Stops the test when the network could not be read; pop_back on an empty string would be
        // undefined.
        ASSERT_FALSE(bytes.empty());
        bytes.pop_back();
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before an engine opens it. It holds 21022696 bytes, one less than the 21022697
        // named in the truncation case.
        std::ofstream(cut, std::ios::binary) << bytes;
    }
    const struct {
        const char* name;
        std::string input;
        std::string messages;  // from the first "info string" line on
        int exitStatus;        // 1: the messages are the last output; 0: a bestmove follows them
    } cases[] = {
        {"default network before a search", "go depth 1\n", Enabled, 0},
        {"missing file is only reported at go",
         "setoption name EvalFile value nowhere.nnue\nisready\ngo depth 1\n", errorLines("nowhere.nnue", missing), 1},
        {"missing file is reported by eval", "setoption name EvalFile value nowhere.nnue\neval\n",
         errorLines("nowhere.nnue", missing), 1},
        {"a truncated file says where it falls short", "setoption name EvalFile value " + cut + "\ngo depth 1\n",
         errorLines(cut, cut + ": wrong size: 21022696 bytes, where its description length of 177 bytes asks for "
                               "21022697"),
         1},
        {"a folder is no network", "setoption name EvalFile value /tmp\ngo depth 1\n",
         errorLines("/tmp", "/tmp is not a regular file"), 1},
        {"classical evaluation needs no file",
         "setoption name Use NNUE value false\nsetoption name EvalFile value nowhere.nnue\ngo depth 1\n", Classical,
         0},
        {"back to the default name reloads the embedded network",
         "setoption name EvalFile value nowhere.nnue\nsetoption name EvalFile value nn-62ef826d1a6d.nnue\n"
         "go depth 1\n",
         Enabled, 0},
        {"switched off and on again keeps the network",
         "setoption name Use NNUE value false\nsetoption name Use NNUE value true\ngo depth 1\n", Enabled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new process, so no option carries over from the case before.
        EngineRun run = runEngine(c.input);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        std::string replies = run.replies();
        std::size_t first = replies.find("info string");
        // Has to stop the test: with npos as the start, the substr calls below would throw.
        ASSERT_NE(first, std::string::npos) << replies;
        // In the case with `isready`, the text before the messages shows that the bad file name
        // was accepted silently and reported only at `go`.
        if (first > 0) {
            EXPECT_EQ(replies.substr(0, first), "readyok\n");  // setoption itself says nothing
        }
        EXPECT_EQ(replies.substr(first, c.messages.size()), c.messages) << replies;
        // The check above does not stop the test, so short output gets here too. The clamp keeps
        // the start within the text, where substr would otherwise throw: 10 characters of replies
        // and a 60 character message give start 10 and an empty rest.
        std::string rest = replies.substr(std::min(replies.size(), first + c.messages.size()));
        // After a fatal error the output must end exactly here. After a search only the presence
        // of a bestmove is checked, so other search output may stand around it.
        if (c.exitStatus) {
            EXPECT_EQ(rest, "") << "nothing follows the error lines";
        } else {
            EXPECT_NE(rest.find("bestmove"), std::string::npos) << replies;
        }
    }
}

}  // namespace
