// How both POSIX faces turn a native path into a descriptor, so that OpenRead and Create mean the
// same under either face. Each returns the descriptor, or -1 with errno telling why.
#pragma once

#include <string>

namespace os::posix {

// For reading only; a folder is refused with EISDIR, as Windows refuses to open one as a file.
int OpenForReading(const std::string& native);
// For writing, a fresh file, or an existing plain file emptied. A link (ELOOP becomes EPERM), a
// second name of a file, anything but a plain file (EPERM) and a file without its owner's write
// bit (EACCES, even for root, as Windows refuses a read-only one) are left as they were.
int CreateReplacingPlainFile(const std::string& native);
// For writing, a file where the name was free, in one call; EEXIST when anything holds the name,
// a link too, even one that leads nowhere (O_EXCL does not follow it).
int CreateNewFile(const std::string& native);

// The owner's write bit stands for the Windows read-only attribute.
bool IsReadOnly(unsigned mode);

}  // namespace os::posix
