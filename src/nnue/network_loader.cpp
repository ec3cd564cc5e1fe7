// Finding the network named by EvalFile and reporting whether the one needed is held.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "nnue/embedded_network.h"
#include "nnue/memory_buffer.h"
#include "nnue/network_file.h"
#include "nnue/nnue.h"
#include "platform/command_line.h"

namespace Eval::NNUE {

bool useNetwork = false;
std::string loadedNetworkName = "None";

namespace {

// Kept apart from the name, so that an EvalFile literally called "None" is not taken as held.
bool networkHeld = false;
// Why the last network asked for is not held.
std::string loadFailure;

bool holds(const std::string& name) { return networkHeld && loadedNetworkName == name; }

void record(const std::string& name, const std::string& failure) {
    networkHeld = failure.empty();
    loadedNetworkName = networkHeld ? name : "None";
    loadFailure = failure;
}

// Why the file cannot be the network, or empty text when it was loaded.
std::string loadFile(const std::string& path) {
    // Only a regular file is opened: opening a pipe would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return path + " is not a regular file";
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open())
        return path + " cannot be opened";
    const std::string why = loadNetwork(stream, network);
    return why.empty() ? "" : path + ": " + why;
}

}  // namespace

void init(bool useNnue, const std::string& evalFile) {
    useNetwork = useNnue;
    if (!useNnue || holds(evalFile))
        return;

    if (evalFile == DefaultNetworkName) {
        MemoryBuffer buffer(embeddedNetwork());
        std::istream stream(&buffer);
        record(evalFile, loadNetwork(stream, network));
        return;
    }
    // The name as given (the working directory for a relative one), then beside the program;
    // the first file that exists is the one reported on.
    std::string failure;
    for (const std::string& directory : {std::string(), CommandLine::programDirectory}) {
        std::error_code error;
        if (!std::filesystem::exists(directory + evalFile, error))
            continue;
        const std::string why = loadFile(directory + evalFile);
        if (why.empty()) {
            record(evalFile, "");
            return;
        }
        if (failure.empty())
            failure = why;
    }
    record(evalFile, failure.empty() ? "not found in the working directory nor in " + CommandLine::programDirectory
                                     : failure);
}

void verifyNetwork(bool useNnue, const std::string& evalFile, NetworkReporter& reporter) {
    if (useNnue && !holds(evalFile)) {
        reporter.onNetworkMissing(evalFile, loadFailure);
        // Called from a search thread too: ending at once avoids running the program's
        // destructors while other threads still use them.
        std::_Exit(EXIT_FAILURE);
    }
    reporter.onEvaluationInUse(useNnue, evalFile);
}

}  // namespace Eval::NNUE
