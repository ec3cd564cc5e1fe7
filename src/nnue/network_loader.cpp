// Finding the network named by EvalFile and reporting whether the one needed is held.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "nnue/embedded_network.h"
#include "nnue/memory_buffer.h"
#include "nnue/network_file.h"
#include "nnue/nnue.h"
#include "platform/command_line.h"
#include "platform/sync_output.h"

namespace Eval::NNUE {

bool useNetwork = false;
std::string loadedNetworkName = "None";

namespace {

// Kept apart from the name, so that an EvalFile literally called "None" is not taken as held.
bool networkHeld = false;

bool holds(const std::string& name) { return networkHeld && loadedNetworkName == name; }

void record(const std::string& name, bool loaded) {
    networkHeld = loaded;
    loadedNetworkName = loaded ? name : "None";
}

}  // namespace

void init(bool useNnue, const std::string& evalFile) {
    useNetwork = useNnue;
    if (!useNnue)
        return;

    if (!holds(evalFile) && evalFile == DefaultNetworkName) {
        MemoryBuffer buffer(embeddedNetwork());
        std::istream stream(&buffer);
        record(evalFile, loadNetwork(stream, network));
    }
    for (const std::string& directory : {std::string(), CommandLine::programDirectory}) {
        if (holds(evalFile))
            break;
        // Only a regular file is opened: opening a pipe would wait for a writer. A file that
        // cannot be opened simply fails the first read.
        std::error_code error;
        const bool regular = std::filesystem::is_regular_file(directory + evalFile, error);
        std::ifstream stream;
        if (regular)
            stream.open(directory + evalFile, std::ios::binary);
        record(evalFile, regular && loadNetwork(stream, network));
    }
}

void verifyNetwork(bool useNnue, const std::string& evalFile) {
    if (useNnue && !holds(evalFile)) {
        const char* prefix = "info string ERROR: ";
        std::cout << SyncOutput::Lock << prefix << "If the UCI option \"Use NNUE\" is set to true, network evaluation"
                  << " parameters compatible with the engine must be available.\n"
                  << prefix << "The option is set to true, but the network file " << evalFile
                  << " was not loaded successfully.\n"
                  << prefix << "The UCI option EvalFile might need to specify the full path, including the directory"
                  << " name, to the network file.\n"
                  << prefix << "The default network is built into the engine: set EvalFile back to "
                  << DefaultNetworkName << " to use it, or give the path of a network file.\n"
                  << prefix << "The engine will be terminated now." << std::endl
                  << SyncOutput::Unlock;
        // Called from a search thread too: ending at once (the lines are flushed) avoids running
        // the program's destructors while other threads still use them.
        std::_Exit(EXIT_FAILURE);
    }
    std::cout << SyncOutput::Lock
              << (useNnue ? "info string NNUE evaluation using " + evalFile + " enabled"
                          : std::string("info string classical evaluation enabled"))
              << std::endl
              << SyncOutput::Unlock;
}

}  // namespace Eval::NNUE
