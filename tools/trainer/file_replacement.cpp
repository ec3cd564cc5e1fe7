// Writing a file beside its final name and renaming it into place.
#include "file_replacement.h"

#include <cstdio>
#include <fstream>

namespace Training {

bool replaceFile(const std::string& path, const std::function<void(std::ostream&)>& write) {
    const std::string partial = path + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    write(out);
    out.close();
    if (out && std::rename(partial.c_str(), path.c_str()) == 0)
        return true;
    std::remove(partial.c_str());
    return false;
}

}  // namespace Training
