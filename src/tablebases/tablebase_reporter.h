// What finding and mapping the tables reports to the layer that loads them: how many tables
// were found, and files that turn out to be no table.
#pragma once

#include <cstddef>
#include <string>

namespace Tablebases {

// A file too short or of a size no table has, or one whose contents do not parse.
enum class TableDamage { WrongSize, BadContents };

class TablebaseReporter {
public:
    virtual ~TablebaseReporter() = default;

    virtual void onTablebasesFound(std::size_t count) = 0;
    // Once per damaged file, on its first probe, from whichever thread probes it; the table is
    // then treated as missing.
    virtual void onDamagedTable(const std::string& path, TableDamage damage) = 0;
};

}  // namespace Tablebases
