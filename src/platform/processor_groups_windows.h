// The reading of Windows' processor topology records, exposed so that tests can feed it
// records of machines other than the one they run on.
#pragma once

#include <cstddef>
#include <vector>

// The node of each thread index from a buffer of SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX
// records of all relations, as GetLogicalProcessorInformationEx fills it.
std::vector<int> placementFromProcessorRecords(const void* records, std::size_t length);
