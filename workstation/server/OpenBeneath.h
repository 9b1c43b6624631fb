#pragma once
// Opens a regular file by a path relative to a folder held open, without leaving that folder
// and without following a symbolic link at any step: a file or folder replaced by a link after
// the folder was listed is refused, not followed. Where the kernel has openat2 it resolves the
// path in one call; elsewhere the path is walked a component at a time.

#include <string>

namespace workstation::server {

enum class BeneathWalk {
    kernel,     // openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, walking where it is missing
    component,  // openat with O_NOFOLLOW at each step
};

// A descriptor open for reading, or -1 with errno set (ELOOP or ENOTDIR for a link on the way,
// EXDEV for a path that is not plain names, EISDIR or EINVAL for what is no regular file).
// `relative` names folders and the file by plain names joined with '/'.
int OpenFileBeneath(int folder, const std::string& relative, BeneathWalk walk = BeneathWalk::kernel);

}  // namespace workstation::server
