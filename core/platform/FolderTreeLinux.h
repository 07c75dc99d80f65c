#pragma once

#include "Platform.h"

#include <memory>
#include <string>

// Deletes a folder with everything in it, as far as it goes, for POSIX systems:
// - a read-only file (a regular file without its owner's write permission, as a read-only file
//   resists deletion on Windows) stays, with the folders that hold it;
// - a link inside is removed as an entry, never followed; a link given as the folder is refused;
// - the walk never leaves the mount of the folder given: a mount point inside (another file
//   system or a bind mount) is left whole, with the folders that hold it;
// - any depth is walked with a bounded number of open folders; a folder reopened on the way
//   back up must be the one left, or the walk stops there.
// True when the folder itself was removed.
bool removeFolderTree(const std::string& folder);
// Opens an existing folder given by an absolute path and the folder that holds it; links on
// the way are resolved once, here. Nothing for a relative path, the root or anything else.
std::unique_ptr<HeldFolder> holdFolderForDeletion(const std::string& folder);
