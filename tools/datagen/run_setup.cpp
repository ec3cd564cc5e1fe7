// Reading the network and looking for the tablebases as a run would.
#include "run_setup.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tablebases/tablebases.h"

namespace {

// FNV-1a over the file's bytes, with its size: enough to tell two copies of a network apart.
std::string networkSummary(const std::string& path) {
    if (path.empty())
        return "the classical evaluation";
    std::ifstream file(path, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull, size = 0;
    for (std::istreambuf_iterator<char> byte(file), end; byte != end; ++byte, ++size)
        hash = (hash ^ std::uint8_t(*byte)) * 1099511628211ull;
    char text[96];
    std::snprintf(text, sizeof text, "a network of %llu bytes (checksum %016llx)",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(hash));
    return text;
}

// Counts the tables found; a damaged file shows up only when it is probed.
class TableCount final : public Tablebases::TablebaseReporter {
public:
    void onTablebasesFound(std::size_t count) override { found = count; }
    void onDamagedTable(const std::string&, Tablebases::TableDamage) override {}
    std::size_t found = 0;
};

}  // namespace

std::string setupProblem(const GeneratorSettings& settings) {
    if (!settings.networkFile.empty() && access(settings.networkFile.c_str(), R_OK) != 0)
        return "cannot read the network " + settings.networkFile;
    return "";
}

std::string setupSummary(const GeneratorSettings& settings) {
    Tablebases::Registry registry;
    TableCount tables;
    Tablebases::init(registry, settings.syzygyPath, tables);
    const std::string found = tables.found == 0 ? "no tablebases"
                              : std::to_string(tables.found) + " tablebases of up to " +
                                    std::to_string(registry.largestTableSize()) + " pieces";
    return networkSummary(settings.networkFile) + " and " + found;
}
