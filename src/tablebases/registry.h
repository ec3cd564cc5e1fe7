// The tables found on the path list, indexed by material key, mapped on first use.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"
#include "tablebases/table_records.h"
#include "tablebases/tablebases.h"

namespace Tablebases {

// The record for a material key (either colouring), or null when no such table was found.
template <TableKind Kind>
TableRecord<Kind>* findTable(Registry& registry, Key key);

// Maps and parses the table's file on its first use. The file's start, or null when the file is
// missing or damaged (reported once to the registry's reporter; the table then stays unusable).
template <TableKind Kind>
const std::uint8_t* ensureMapped(Registry& registry, TableRecord<Kind>& table, const Position& pos);

// The code of a position's material with the table's stronger side first (e.g. "KRPvKR").
std::string tableCode(const Position& pos, Key strongKey);

}  // namespace Tablebases
