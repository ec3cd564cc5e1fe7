// Reads the launcher's process count and number from the variables Open MPI and the PMI
// launchers set.
#include "platform/launcher_environment.h"

#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <string>

namespace {

// The first of the variables that is set and holds a whole number, else the fallback.
int firstNumber(std::initializer_list<const char*> names, int fallback) {
    for (const char* name : names)
        if (const char* text = std::getenv(name)) {
            try {
                return std::stoi(text);
            } catch (const std::exception&) {
            }
        }
    return fallback;
}

}  // namespace

int launcherProcessCount() { return firstNumber({"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_SIZE"}, 1); }

int launcherProcessNumber() { return firstNumber({"OMPI_COMM_WORLD_RANK", "PMI_RANK", "PMIX_RANK"}, 0); }
