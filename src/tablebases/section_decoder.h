// Decompressing one value of a table section.
#pragma once

#include <cstdint>

#include "tablebases/table_records.h"

namespace Tablebases {

// The value stored at an index of the section, or -1 when the data proves damaged.
int decodeSection(const TableSection& section, std::uint64_t index);

}  // namespace Tablebases
