// Where the running program really lies. The data folder and the settings
// file live beside the executable itself, so a link to the program from
// another folder (a launcher in ~/bin, a command in /usr/bin) must lead back
// to the folder of the file the link points to, with every link on the way
// resolved. The path is the system's bytes, whatever the folder names hold.
#pragma once

#include <string>

namespace platform {

// The real path of the running executable, links resolved; empty when the
// system does not say (no /proc).
std::string ExecutablePath();

// The folder of ExecutablePath() with a trailing "/"; empty when unknown.
std::string ExecutableFolder();

}  // namespace platform
