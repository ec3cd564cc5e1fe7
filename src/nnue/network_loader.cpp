// Finding the network named by EvalFile and reporting whether the one needed is held.
#include <filesystem>
#include <fstream>

#include "nnue/embedded_network.h"
#include "nnue/memory_buffer.h"
#include "nnue/network_file.h"
#include "nnue/nnue.h"
#include "platform/command_line.h"

namespace Eval::NNUE {

namespace {

// Takes the load's outcome: the fresh network on success, the reason on failure.
void record(NetworkChoice& choice, const std::string& name, Network& fresh, const std::string& failure) {
    choice.held = failure.empty();
    choice.loadedName = choice.held ? name : "None";
    choice.loadFailure = failure;
    if (choice.held)
        choice.weights = std::make_shared<const Network>(std::move(fresh));
}

// Why the file cannot be the network, or empty text when it was loaded into `network`.
std::string loadFile(const std::string& path, Network& network) {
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

void init(NetworkChoice& choice, bool useNnue, const std::string& evalFile) {
    choice.useNetwork = useNnue;
    if (!useNnue || choice.holds(evalFile))
        return;

    Network network;
    if (evalFile == DefaultNetworkName) {
        MemoryBuffer buffer(embeddedNetwork());
        std::istream stream(&buffer);
        const std::string why = loadNetwork(stream, network);
        record(choice, evalFile, network, why);
        return;
    }
    // The name as given (the working directory for a relative one), then beside the program;
    // the first file that exists is the one reported on.
    std::string failure;
    for (const std::string& directory : {std::string(), CommandLine::programDirectory}) {
        std::error_code error;
        if (!std::filesystem::exists(directory + evalFile, error)) {
            // A name that cannot be looked at (a loop of links, a directory without access) is
            // not missing: the system's reason is the one to tell.
            if (error && failure.empty())
                failure = directory + evalFile + ": " + error.message();
            continue;
        }
        const std::string why = loadFile(directory + evalFile, network);
        if (why.empty()) {
            record(choice, evalFile, network, "");
            return;
        }
        if (failure.empty())
            failure = why;
    }
    record(choice, evalFile, network,
           failure.empty() ? "not found in the working directory nor in " + CommandLine::programDirectory : failure);
}

bool verifyNetwork(const NetworkChoice& choice, bool useNnue, const std::string& evalFile, NetworkReporter& reporter) {
    if (useNnue && !choice.holds(evalFile)) {
        reporter.onNetworkMissing(evalFile, choice.loadFailure);
        return false;
    }
    reporter.onEvaluationInUse(useNnue, evalFile);
    return true;
}

}  // namespace Eval::NNUE
