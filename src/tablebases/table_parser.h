// Reading a mapped tablebase file into the decoding records of its table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tablebases/table_records.h"

namespace Tablebases {

// Checks the magic, parses the header and every section of the table named by its code
// (e.g. "KRPvKR"), and checks that all the sections' parts lie inside the file. False for a
// damaged file (the records are then left unusable).
template <TableKind Kind>
bool parseTable(TableRecord<Kind>& table, const std::string& code, const std::uint8_t* file, std::size_t size);

}  // namespace Tablebases
