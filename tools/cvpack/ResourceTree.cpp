#include "cvpack/ResourceTree.h"

#include <algorithm>

#include "base/Failure.h"
#include "cvpack/LittleEndian.h"

namespace cvpack {
namespace {

constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// Far more than a program holds; a tree whose directories share subdirectories could otherwise
// make the walk take for ever.
constexpr std::size_t kMostEntries = 65536;

char16_t Upper(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// The loader's order: names (by their upper-case units, a prefix first) before ids.
int Compare(const ResourceName& a, const ResourceName& b) {
  if (a.Text.empty() != b.Text.empty()) return a.Text.empty() ? 1 : -1;
  if (a.Text.empty()) return a.Id < b.Id ? -1 : (a.Id > b.Id ? 1 : 0);
  const std::size_t common = std::min(a.Text.size(), b.Text.size());
  for (std::size_t k = 0; k < common; ++k) {
    const char16_t x = Upper(a.Text[k]);
    const char16_t y = Upper(b.Text[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.Text.size() < b.Text.size() ? -1 : (a.Text.size() > b.Text.size() ? 1 : 0);
}

bool Before(const Resource& a, const Resource& b) {
  if (const int type = Compare(a.Type, b.Type)) return type < 0;
  if (const int name = Compare(a.Name, b.Name)) return name < 0;
  return a.Language < b.Language;
}

std::string Shown(const ResourceName& name) {
  if (name.Text.empty()) return std::to_string(name.Id);
  std::string ascii;
  for (const char16_t unit : name.Text)
    ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return "\"" + ascii + "\"";
}

class TreeReader {
 public:
  TreeReader(const std::vector<std::uint8_t>& section, std::uint32_t rva, const std::string& what)
      : in_(section, what), rva_(rva) {}

  void Directory(std::size_t at, int level, Resource& path) {
    const std::size_t named = in_.U16(at + 12, "NumberOfNamedEntries");
    const std::size_t count = named + in_.U16(at + 14, "NumberOfIdEntries");
    in_.Need(at + kDirectorySize, count * kEntrySize, "a resource directory's entries");
    for (std::size_t k = 0; k < count; ++k) {
      if (++entries_ > kMostEntries) throw cv::Failure(in_.What() + ": too many resources");
      const std::size_t entry = at + kDirectorySize + k * kEntrySize;
      const std::uint32_t name = in_.U32(entry, "a resource entry's name");
      const std::uint32_t offset = in_.U32(entry + 4, "a resource entry's offset");
      ResourceName& slot = level == 0 ? path.Type : path.Name;
      if (level < 2) slot = NameAt(name);
      if (level == 2) path.Language = static_cast<std::uint16_t>(name);
      const bool isDirectory = (offset & kHighBit) != 0;
      if (isDirectory != (level < 2)) {
        throw cv::Failure(in_.What() + ": its resource tree is not type, name, language deep");
      }
      if (isDirectory) {
        Directory(offset & ~kHighBit, level + 1, path);
      } else {
        Data(offset, path);
      }
    }
  }

  std::vector<Resource> Found() {
    std::sort(found_.begin(), found_.end(), Before);
    for (std::size_t k = 1; k < found_.size(); ++k) {
      if (!Before(found_[k - 1], found_[k])) {
        throw cv::Failure(in_.What() + ": the resource " + Shown(found_[k].Type) + "/" +
                          Shown(found_[k].Name) + " is there twice in one language");
      }
    }
    return std::move(found_);
  }

 private:
  ResourceName NameAt(std::uint32_t name) {
    if ((name & kHighBit) == 0) {
      if (name > 0xFFFF) throw cv::Failure(in_.What() + ": a resource id above 65535");
      return ResourceName::Of(static_cast<std::uint16_t>(name));
    }
    const std::size_t at = name & ~kHighBit;
    const std::size_t length = in_.U16(at, "a resource name's length");
    if (length == 0) throw cv::Failure(in_.What() + ": a resource has an empty name");
    ResourceName result;
    for (std::size_t k = 0; k < length; ++k) {
      result.Text.push_back(static_cast<char16_t>(in_.U16(at + 2 + 2 * k, "a resource name")));
    }
    return result;
  }

  void Data(std::size_t at, Resource& path) {
    const std::uint32_t address = in_.U32(at, "a resource's address");
    const std::uint32_t size = in_.U32(at + 4, "a resource's size");
    if (address < rva_) {
      throw cv::Failure(in_.What() + ": the resource " + Shown(path.Type) + "/" + Shown(path.Name) +
                        " lies outside the resource section");
    }
    Resource resource = path;
    resource.CodePage = in_.U32(at + 8, "a resource's code page");
    resource.Data = in_.Slice(address - rva_, size, "a resource's data");
    found_.push_back(std::move(resource));
  }

  LittleEndianReader in_;
  std::uint32_t rva_;
  std::size_t entries_ = 0;
  std::vector<Resource> found_;
};

// The entry of a directory being written: its name, and the offset it leads to.
struct PendingEntry {
  const ResourceName* Name;
  std::uint32_t Language;  // when Name is null
  std::size_t Target;
  bool Directory;
};

}  // namespace

ResourceName ResourceName::Of(const char* ascii) {
  ResourceName name;
  for (const char* c = ascii; *c != 0; ++c) name.Text.push_back(static_cast<char16_t>(*c));
  return name;
}

bool ResourceName::operator==(const ResourceName& other) const {
  return Compare(*this, other) == 0;
}

std::vector<Resource> ReadResourceTree(const std::vector<std::uint8_t>& section, std::uint32_t rva,
                                       const std::string& what) {
  TreeReader reader(section, rva, what);
  Resource path;
  reader.Directory(0, 0, path);
  return reader.Found();
}

std::vector<std::uint8_t> WriteResourceTree(std::vector<Resource> resources, std::uint32_t rva) {
  std::sort(resources.begin(), resources.end(), Before);
  // Groups: [typeBegin, typeEnd) of resources per type, and per name within it.
  std::vector<std::size_t> typeStarts;
  std::vector<std::size_t> nameStarts;
  for (std::size_t k = 0; k < resources.size(); ++k) {
    const bool newType = k == 0 || !(resources[k].Type == resources[k - 1].Type);
    if (newType) typeStarts.push_back(k);
    if (newType || !(resources[k].Name == resources[k - 1].Name)) nameStarts.push_back(k);
  }
  typeStarts.push_back(resources.size());
  nameStarts.push_back(resources.size());

  // Where each piece goes.
  std::size_t at = kDirectorySize + (typeStarts.size() - 1) * kEntrySize;
  std::vector<std::size_t> typeDirectory;
  for (std::size_t t = 0; t + 1 < typeStarts.size(); ++t) {
    typeDirectory.push_back(at);
    const std::size_t names = static_cast<std::size_t>(
        std::lower_bound(nameStarts.begin(), nameStarts.end(), typeStarts[t + 1]) -
        std::lower_bound(nameStarts.begin(), nameStarts.end(), typeStarts[t]));
    at += kDirectorySize + names * kEntrySize;
  }
  std::vector<std::size_t> nameDirectory;
  for (std::size_t n = 0; n + 1 < nameStarts.size(); ++n) {
    nameDirectory.push_back(at);
    at += kDirectorySize + (nameStarts[n + 1] - nameStarts[n]) * kEntrySize;
  }
  std::vector<std::size_t> typeString(typeStarts.size(), 0);
  std::vector<std::size_t> nameString(nameStarts.size(), 0);
  for (std::size_t t = 0; t + 1 < typeStarts.size(); ++t) {
    const ResourceName& type = resources[typeStarts[t]].Type;
    if (type.Text.empty()) continue;
    typeString[t] = at;
    at += 2 + 2 * type.Text.size();
  }
  for (std::size_t n = 0; n + 1 < nameStarts.size(); ++n) {
    const ResourceName& name = resources[nameStarts[n]].Name;
    if (name.Text.empty()) continue;
    nameString[n] = at;
    at += 2 + 2 * name.Text.size();
  }
  at = (at + 7) / 8 * 8;
  const std::size_t dataEntries = at;
  at += resources.size() * kDataEntrySize;
  std::vector<std::size_t> dataAt;
  for (const Resource& resource : resources) {
    at = (at + 7) / 8 * 8;
    dataAt.push_back(at);
    at += resource.Data.size();
  }

  std::vector<std::uint8_t> out;
  out.reserve(at);
  const auto directory = [&out](const std::vector<PendingEntry>& entries) {
    std::size_t named = 0;
    for (const PendingEntry& entry : entries)
      named += entry.Name != nullptr && !entry.Name->Text.empty();
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU32(out, 0);
    AppendU16(out, static_cast<std::uint32_t>(named));
    AppendU16(out, static_cast<std::uint32_t>(entries.size() - named));
    for (const PendingEntry& entry : entries) {
      AppendU32(out, entry.Name == nullptr ? entry.Language
                                           : entry.Name->Id);  // strings are patched below
      AppendU32(out, static_cast<std::uint32_t>(entry.Target) | (entry.Directory ? kHighBit : 0));
    }
  };
  // Name fields that are strings, patched once the offsets of the entries are known.
  std::vector<std::pair<std::size_t, std::size_t>> stringFields;
  std::vector<PendingEntry> root;
  for (std::size_t t = 0; t + 1 < typeStarts.size(); ++t) {
    root.push_back({&resources[typeStarts[t]].Type, 0, typeDirectory[t], true});
    if (typeString[t] != 0)
      stringFields.emplace_back(kDirectorySize + t * kEntrySize, typeString[t]);
  }
  directory(root);
  std::size_t n = 0;
  for (std::size_t t = 0; t + 1 < typeStarts.size(); ++t) {
    std::vector<PendingEntry> names;
    const std::size_t first = n;
    for (; n + 1 < nameStarts.size() && nameStarts[n] < typeStarts[t + 1]; ++n) {
      names.push_back({&resources[nameStarts[n]].Name, 0, nameDirectory[n], true});
      if (nameString[n] != 0) {
        stringFields.emplace_back(out.size() + kDirectorySize + (n - first) * kEntrySize,
                                  nameString[n]);
      }
    }
    directory(names);
  }
  for (std::size_t g = 0; g + 1 < nameStarts.size(); ++g) {
    std::vector<PendingEntry> languages;
    for (std::size_t r = nameStarts[g]; r < nameStarts[g + 1]; ++r) {
      languages.push_back(
          {nullptr, resources[r].Language, dataEntries + r * kDataEntrySize, false});
    }
    directory(languages);
  }
  for (const auto& field : stringFields) {
    PutU32(out, field.first, static_cast<std::uint32_t>(field.second) | kHighBit);
  }
  for (std::size_t t = 0; t + 1 < typeStarts.size(); ++t) {
    const ResourceName& type = resources[typeStarts[t]].Type;
    if (type.Text.empty()) continue;
    AppendU16(out, static_cast<std::uint32_t>(type.Text.size()));
    for (const char16_t unit : type.Text) AppendU16(out, unit);
  }
  for (std::size_t g = 0; g + 1 < nameStarts.size(); ++g) {
    const ResourceName& name = resources[nameStarts[g]].Name;
    if (name.Text.empty()) continue;
    AppendU16(out, static_cast<std::uint32_t>(name.Text.size()));
    for (const char16_t unit : name.Text) AppendU16(out, unit);
  }
  PadTo(out, 8);
  for (std::size_t r = 0; r < resources.size(); ++r) {
    AppendU32(out, static_cast<std::uint32_t>(rva + dataAt[r]));
    AppendU32(out, static_cast<std::uint32_t>(resources[r].Data.size()));
    AppendU32(out, resources[r].CodePage);
    AppendU32(out, 0);
  }
  for (const Resource& resource : resources) {
    PadTo(out, 8);
    out.insert(out.end(), resource.Data.begin(), resource.Data.end());
  }
  return out;
}

std::size_t RemoveResources(std::vector<Resource>& resources, const ResourceName& type,
                            const ResourceName& name) {
  const auto end = std::remove_if(resources.begin(), resources.end(), [&](const Resource& r) {
    return r.Type == type && r.Name == name;
  });
  const std::size_t removed = static_cast<std::size_t>(resources.end() - end);
  resources.erase(end, resources.end());
  return removed;
}

const Resource* FindResource(const std::vector<Resource>& resources, const ResourceName& type,
                             const ResourceName& name) {
  for (const Resource& resource : resources) {
    if (resource.Type == type && resource.Name == name) return &resource;
  }
  return nullptr;
}

}  // namespace cvpack
