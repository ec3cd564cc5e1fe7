// Writing a file whole or not at all: a stop or a failure while writing keeps the previous file.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace Training {

// Writes PATH.partial and renames it onto PATH once complete (PATH names the file itself, not a
// link to it). False when either step fails; the partial file is removed then.
bool replaceFile(const std::string& path, const std::function<void(std::ostream&)>& write);

}  // namespace Training
