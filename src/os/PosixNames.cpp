#include "os/PosixNames.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <list>
#include <mutex>
#include <unordered_map>

#include "os/PosixOwners.h"
#include "os/os.h"

namespace os::posix {

namespace {

// The ASCII letters that are characters of their own, upper-cased; the second byte of a
// two-byte character stays: 乤 (81 61) and 丄 (81 41) are two names, not one.
std::string UpperLetters(std::string text) {
  for (std::size_t at = 0; at < text.size(); at += CharacterSize(text, at)) {
    if (text[at] >= 'a' && text[at] <= 'z') text[at] = static_cast<char>(text[at] - 'a' + 'A');
  }
  return text;
}

std::string ScanFolder(const std::string& folder, const std::string& name) {
  struct stat info;
  if (::lstat((folder + "/" + name).c_str(), &info) == 0) return name;
  const DirectoryStream dir = OpenDirectory(folder);
  if (!dir) return {};
  const std::string wanted = UpperLetters(name);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::size_t length = std::char_traits<char>::length(entry->d_name);
    if (length == wanted.size() && UpperLetters(entry->d_name) == wanted) return entry->d_name;
  }
  return {};
}

// File systems whose every change passes through this machine's kernel, where inotify sees it.
bool IsLocal(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0x01021994:  // tmpfs
    case 0x0000EF53:  // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x794C7630:  // overlayfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

// One remembered folder: its names by their upper-cased form.
struct Listing {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  int watch = -1;
  std::unordered_multimap<std::string, std::string> names;

  void Add(const std::string& name) {
    const std::string key = UpperLetters(name);
    const auto [first, last] = names.equal_range(key);
    for (auto it = first; it != last; ++it) {
      if (it->second == name) return;
    }
    names.emplace(key, name);
  }
  void Remove(const std::string& name) {
    const auto [first, last] = names.equal_range(UpperLetters(name));
    for (auto it = first; it != last; ++it) {
      if (it->second == name) {
        names.erase(it);
        return;
      }
    }
  }
  std::string Find(const std::string& name) const {
    const auto [first, last] = names.equal_range(UpperLetters(name));
    for (auto it = first; it != last; ++it) {
      if (it->second == name) return name;
    }
    return first == last ? std::string() : first->second;
  }
};

class NameCache {
 public:
  static constexpr std::size_t kFolders = 4;
  static constexpr std::size_t kMaxNames = 32768;

  NameCache() : queue_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~NameCache() {
    if (queue_ >= 0) ::close(queue_);
  }
  NameCache(const NameCache&) = delete;
  NameCache& operator=(const NameCache&) = delete;

  std::string Find(const std::string& folder, const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (queue_ < 0) return ScanFolder(folder, name);
    ReadEvents();
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    for (auto it = listings_.begin(); it != listings_.end(); ++it) {
      if (it->path != folder) continue;
      if (it->device == info.st_dev && it->inode == info.st_ino) {
        listings_.splice(listings_.begin(), listings_, it);
        return it->Find(name);
      }
      // Another folder has taken this path.
      Forget(it);
      break;
    }
    return Remember(folder, info) ? listings_.front().Find(name) : ScanFolder(folder, name);
  }

 private:
  // Lists the folder into a new listing in front; false when this folder is not to be kept.
  bool Remember(const std::string& folder, const struct stat& info) {
    const DirectoryStream dir = OpenDirectory(folder);
    if (!dir) return false;
    struct statfs system;
    if (::fstatfs(::dirfd(dir.get()), &system) != 0 || !IsLocal(system.f_type)) return false;
    if (listings_.size() == kFolders) Forget(std::prev(listings_.end()));
    // The watch comes first: a change made while the folder is read is then in the queue, and
    // applying it after the listing gives the folder as it is.
    const int watch = ::inotify_add_watch(queue_, folder.c_str(),
                                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                              IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (watch < 0) return false;
    for (const Listing& listing : listings_) {
      // The same folder by another path shares its watch; a second listing would lose it.
      if (listing.watch == watch) return false;
    }
    Listing listing;
    listing.path = folder;
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    listing.watch = watch;
    while (const dirent* entry = ::readdir(dir.get())) {
      if (listing.names.size() == kMaxNames) {
        ::inotify_rm_watch(queue_, watch);
        return false;
      }
      listing.Add(entry->d_name);
    }
    listings_.push_front(std::move(listing));
    ReadEvents();
    if (listings_.empty() || listings_.front().watch != watch) return false;
    // The folder itself was replaced or removed while it was read.
    struct stat now;
    if (::stat(folder.c_str(), &now) != 0 || now.st_ino != info.st_ino ||
        now.st_dev != info.st_dev) {
      Forget(listings_.begin());
      return false;
    }
    return true;
  }

  void Forget(std::list<Listing>::iterator listing) {
    ::inotify_rm_watch(queue_, listing->watch);
    listings_.erase(listing);
  }

  void ForgetAll() {
    while (!listings_.empty()) Forget(listings_.begin());
  }

  void ReadEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
      const ssize_t got = ::read(queue_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // Nothing more (EAGAIN), or a queue that cannot be read: then nothing it says is known.
        if (got < 0 && errno != EAGAIN) ForgetAll();
        return;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        Apply(*event);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      // A read hands over every event that fits; room left over means the queue was empty.
      if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
        return;
      }
    }
  }

  void Apply(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      ForgetAll();
      return;
    }
    for (auto it = listings_.begin(); it != listings_.end(); ++it) {
      if (it->watch != event.wd) continue;
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
        Forget(it);
      } else if (event.len > 0) {
        const std::string name = event.name;
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
          if (it->names.size() == kMaxNames) {
            Forget(it);
          } else {
            it->Add(name);
          }
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
          it->Remove(name);
        }
      }
      return;
    }
  }

  std::mutex mutex_;
  int queue_;
  std::list<Listing> listings_;  // the most recently used first
};

}  // namespace

std::string NameInFolder(const std::string& folder, const std::string& name) {
  static NameCache cache;
  return cache.Find(folder, name);
}

}  // namespace os::posix
