// What both faces of the machine do alike, written once: each face's header includes this file
// inside its own namespace (os in AnsiFace.h, os::utf8 in Utf8Face.h), after the headers it needs
// (<cstdint>, <string>, <vector>, OwnedFile.h). So each face has a File and verbs of these names
// of its own, with this one contract; a face differs only in what a path is, which its header
// tells. Hence no include guard: each face includes it once, and nothing includes it on its own.
//
// The rule of raising: what makes, opens, moves or lists raises cv::Failure naming the path and
// the system's reason; what asks (IsFile, IsFolder) or removes (RemoveFile, RemoveFolder) answers
// with its result and never raises, so that removing what may be gone needs no guard.

// An open file. Every operation raises cv::Failure naming the file and the system's reason; a read
// or write that moves fewer bytes than asked raises too (cv::ReadFailure for reads). Reading,
// writing, seeking, flushing, measuring and closing are OwnedFile's; this adds how a path opens.
class File : public OwnedFile {
 public:
  File() = default;

  // Opens an existing file for reading only, shared with other readers, so that a package on a
  // read-only medium works. A folder is refused.
  static File OpenRead(const std::string& path);
  // The same for a plain file only, and without waiting: a FIFO, a device, a socket or a pipe at
  // the name is refused, named as what it is. Opening a FIFO for reading the ordinary way waits
  // for a writer, for ever if none comes.
  static File OpenPlainRead(const std::string& path);
  // Creates a file for writing, replacing an existing plain file of that name. A link (symbolic
  // or hard), a reparse point, a folder or a read-only file at that name is refused before any
  // byte of it changes, so nothing planted there can lead the writing elsewhere.
  static File Create(const std::string& path);
  // Creates a file where the name was free, in one system call. A File that is not open when
  // anything holds the name already: a file, a folder or a link, even one that leads nowhere (a
  // link is never followed), so nothing is written through a link or into another file's name.
  static File CreateNew(const std::string& path);
  // Creates a new file under a name of its own in folder (with or without a trailing separator),
  // never one that exists, open for writing; Path() tells its name.
  static File CreateInFolder(const std::string& folder);

 private:
  File(std::intptr_t handle, std::string path) : OwnedFile(handle, std::move(path)) {}
};

// True when path names an existing file, a link followed to what it leads to. A folder does not
// count, nor on POSIX a FIFO, a device or a socket.
bool IsFile(const std::string& path);
// True when path names an existing folder, a link followed to what it leads to.
bool IsFolder(const std::string& path);

// Makes the folder path in a parent that exists. True when it made it, and so knows it empty;
// false when anything holds the name already, a folder, a file or a link (a caller that needs a
// folder there looks). Any other failure raises: "cannot create the folder X: access denied".
bool CreateFolder(const std::string& path);

enum class EntryKind { kFile, kFolder, kOther };

struct FolderEntry {
  std::string Name;
  // What the entry is. A link counts as what it leads to where the listing tells (POSIX); the
  // Windows listing tells a link's own kind: a folder link is a folder, a file link a file.
  EntryKind Kind = EntryKind::kOther;
  std::int64_t Size = 0;
};

// Every entry of folder (with or without a trailing separator) but "." and "..", in the file
// system's order. Raises when the folder cannot be read: missing, no folder, no access.
std::vector<FolderEntry> ListFolder(const std::string& folder);

// Moves the file from over the file to, in the same folder, replacing it at once: to holds either
// its old bytes or the new ones, never a mixture. A link at to is replaced itself, never what it
// leads to. A folder or a read-only file at to is refused, as Windows refuses it, also where the
// system would let it go (Wine run by root, POSIX). Raises naming both and the system's reason;
// it is the verb that FailOneRenameForTests (TestSeams.h) makes fail.
void MoveOver(const std::string& from, const std::string& to);

// Removes the file path, or a link at path itself, never what it leads to. False when nothing was
// removed: the name is free, or holds a folder, a read-only file (refused as Windows refuses it,
// even for root) or, on Windows, a file in use.
bool RemoveFile(const std::string& path);
// Removes the folder path when it is empty; false when it is not, or nothing was removed.
bool RemoveFolder(const std::string& path);
