#include "cvpack/LauncherResources.h"

#include <algorithm>
#include <set>

#include "base/Failure.h"
#include "base/Utf8.h"
#include "cvpack/LittleEndian.h"
#include "cvpack/PeImage.h"
#include "cvpack/ResourceTree.h"

namespace cvpack {
namespace {

const char kProfileName[] = "CVPROFILE";
const char kIconGroupName[] = "MAINICON";
constexpr std::uint16_t kVersionId = 1;
constexpr std::size_t kIconHead = 6;
constexpr std::size_t kIconFileEntry = 16;
constexpr std::size_t kGroupEntry = 14;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;
const char kStringTable[] = "040904B0";             // US English, UTF-16
constexpr std::uint32_t kTranslation = 0x04B00409;  // 0x0409 low, code page 1200 high
// The names the launcher goes by whatever it was stamped with.
const char kFileName[] = "setup.exe";

std::u16string Utf16(const std::string& utf8, const char* field) {
  std::u16string units;
  if (!cv::Utf8ToUtf16(utf8, units)) {
    throw cv::Failure(std::string("the version field ") + field + " is not valid UTF-8");
  }
  return units;
}

// Texts read back from a launcher; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string units) {
  std::string out;
  for (std::size_t at; (at = cv::LoneSurrogateAt(units)) != std::u16string::npos;) {
    units[at] = u'\uFFFD';
  }
  cv::Utf16ToUtf8(units, out);
  return out;
}

// "1.2.3" or "1.2.3.4" as four 16-bit numbers, the major in the top bits.
std::uint64_t VersionNumbers(const std::string& text) {
  std::uint64_t numbers = 0;
  std::size_t parts = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t dot = std::min(text.find('.', at), text.size());
    const std::string part = text.substr(at, dot - at);
    if (part.empty() || part.size() > 5 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(part) > 0xFFFF || ++parts > 4) {
      throw cv::Failure("the version \"" + text +
                        "\" is not 1.2.3 or 1.2.3.4 of numbers up to 65535");
    }
    numbers = numbers << 16 | std::stoul(part);
    at = dot + 1;
  }
  if (parts < 3) {
    throw cv::Failure("the version \"" + text +
                      "\" is not 1.2.3 or 1.2.3.4 of numbers up to 65535");
  }
  return numbers << (16 * (4 - parts));
}

// A block of the version information (see the header).
struct VersionBlock {
  std::u16string Key;
  std::uint16_t Type = 1;
  std::uint16_t ValueLength = 0;  // UTF-16 units for text, bytes for binary
  std::vector<std::uint8_t> Value;
  std::vector<VersionBlock> Children;
};

std::vector<std::uint8_t> Encode(const VersionBlock& block) {
  std::vector<std::uint8_t> out;
  AppendU16(out, 0);
  AppendU16(out, block.ValueLength);
  AppendU16(out, block.Type);
  for (const char16_t unit : block.Key) AppendU16(out, unit);
  AppendU16(out, 0);
  PadTo(out, 4);
  out.insert(out.end(), block.Value.begin(), block.Value.end());
  for (const VersionBlock& child : block.Children) {
    PadTo(out, 4);
    const std::vector<std::uint8_t> bytes = Encode(child);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  PutU16(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

VersionBlock Text(const char* key, const std::u16string& value) {
  VersionBlock block;
  block.Key = ResourceName::Of(key).Text;
  block.ValueLength = static_cast<std::uint16_t>(value.size() + 1);
  for (const char16_t unit : value) AppendU16(block.Value, unit);
  AppendU16(block.Value, 0);
  return block;
}

VersionBlock Decode(const LittleEndianReader& in, std::size_t at, std::size_t end, int depth) {
  const std::size_t length = in.U16(at, "a version block's length");
  if (length < 6 || length > end - at || depth > 3) {
    throw cv::Failure(in.What() + ": a version block at offset " + std::to_string(at) +
                      " is malformed");
  }
  VersionBlock block;
  block.ValueLength = in.U16(at + 2, "a version block's value length");
  block.Type = in.U16(at + 4, "a version block's type");
  std::size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > at + length) throw cv::Failure(in.What() + ": a version key runs past its block");
    const std::uint16_t unit = in.U16(p, "a version key");
    if (unit == 0) break;
    block.Key.push_back(static_cast<char16_t>(unit));
  }
  p = (p + 2 + 3) / 4 * 4;
  const std::size_t valueBytes =
      block.Type == 1 ? 2 * std::size_t{block.ValueLength} : block.ValueLength;
  if (p > at + length || valueBytes > at + length - p) {
    throw cv::Failure(in.What() + ": a version value runs past its block");
  }
  block.Value = in.Slice(p, valueBytes, "a version value");
  p = (p + valueBytes + 3) / 4 * 4;
  while (p + 6 <= at + length) {
    block.Children.push_back(Decode(in, p, at + length, depth + 1));
    p = (p + in.U16(p, "a version block's length") + 3) / 4 * 4;
  }
  return block;
}

std::u16string TextValue(const VersionBlock& block) {
  std::u16string text;
  for (std::size_t k = 0; k + 1 < block.Value.size(); k += 2) {
    const char16_t unit = static_cast<char16_t>(block.Value[k] | block.Value[k + 1] << 8);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

void ReadVersionInfo(const std::vector<std::uint8_t>& bytes, const std::string& what,
                     LauncherResources& found) {
  const LittleEndianReader in(bytes, what + "'s version information");
  const VersionBlock root = Decode(in, 0, bytes.size(), 0);
  const LittleEndianReader fixed(root.Value, in.What());
  if (root.Value.size() < kFixedInfoSize || fixed.U32(0, "the signature") != kFixedSignature) {
    throw cv::Failure(in.What() + " has no VS_FIXEDFILEINFO");
  }
  found.FileVersion = std::uint64_t{fixed.U32(8, "FileVersionMS")} << 32 | fixed.U32(12, "LS");
  for (const VersionBlock& info : root.Children) {
    if (info.Key != ResourceName::Of("StringFileInfo").Text) continue;
    for (const VersionBlock& table : info.Children) {
      for (const VersionBlock& entry : table.Children) {
        const std::string key = Utf8(entry.Key);
        const std::string value = Utf8(TextValue(entry));
        if (key == "ProductName") found.Version.ProductName = value;
        if (key == "CompanyName") found.Version.CompanyName = value;
        if (key == "FileDescription") found.Version.FileDescription = value;
        if (key == "LegalCopyright") found.Version.Copyright = value;
        if (key == "FileVersion") found.Version.Version = value;
      }
    }
  }
  found.HasVersion = true;
}

// The RT_ICON ids a group icon names.
std::vector<std::uint16_t> GroupIds(const std::vector<std::uint8_t>& group,
                                    const std::string& what) {
  const LittleEndianReader in(group, what + "'s group icon");
  std::vector<std::uint16_t> ids;
  const std::size_t count = in.U16(4, "the icon count");
  for (std::size_t k = 0; k < count; ++k)
    ids.push_back(in.U16(kIconHead + k * kGroupEntry + 12, "an icon id"));
  return ids;
}

void ReplaceIcon(std::vector<Resource>& tree, const StampChanges& changes,
                 const std::string& what) {
  IconResources icons = ReadIconFile(changes.Icon, changes.IconName);
  const ResourceName groupType = ResourceName::Of(kRtGroupIcon);
  const ResourceName iconType = ResourceName::Of(kRtIcon);
  const ResourceName groupName = ResourceName::Of(kIconGroupName);
  std::uint16_t language = 0;
  std::set<std::uint16_t> old;
  std::set<std::uint16_t> kept;  // named by other groups too
  for (const Resource& resource : tree) {
    if (!(resource.Type == groupType)) continue;
    const std::vector<std::uint16_t> ids = GroupIds(resource.Data, what);
    if (resource.Name == groupName) {
      language = resource.Language;
      old.insert(ids.begin(), ids.end());
    } else {
      kept.insert(ids.begin(), ids.end());
    }
  }
  RemoveResources(tree, groupType, groupName);
  for (const std::uint16_t id : old) {
    if (kept.count(id) == 0) RemoveResources(tree, iconType, ResourceName::Of(id));
  }
  std::set<std::uint16_t> used;
  for (const Resource& resource : tree) {
    if (resource.Type == iconType && resource.Name.Text.empty()) used.insert(resource.Name.Id);
  }
  std::uint32_t next = 1;
  for (std::size_t k = 0; k < icons.Images.size(); ++k) {
    while (used.count(static_cast<std::uint16_t>(next)) != 0) ++next;
    if (next > 0xFFFF) throw cv::Failure(what + " has no free icon ids left");
    const std::uint16_t id = static_cast<std::uint16_t>(next++);
    PutU16(icons.Group, kIconHead + k * kGroupEntry + 12, id);
    tree.push_back({iconType, ResourceName::Of(id), language, 0, std::move(icons.Images[k])});
  }
  tree.push_back({groupType, groupName, language, 0, std::move(icons.Group)});
}

}  // namespace

IconResources ReadIconFile(const std::vector<std::uint8_t>& ico, const std::string& what) {
  const LittleEndianReader in(ico, what);
  if (in.U16(0, "the reserved field") != 0 || in.U16(2, "the type") != 1) {
    throw cv::Failure(what + " is not an icon file (.ico)");
  }
  const std::size_t count = in.U16(4, "the image count");
  if (count == 0) throw cv::Failure(what + " holds no image");
  IconResources icons;
  icons.Group = in.Slice(0, kIconHead, "the header");
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t entry = kIconHead + k * kIconFileEntry;
    const std::uint32_t size = in.U32(entry + 8, "an image's size");
    const std::uint32_t offset = in.U32(entry + 12, "an image's offset");
    if (size == 0) throw cv::Failure(what + ": image " + std::to_string(k) + " is empty");
    icons.Images.push_back(in.Slice(offset, size, "an image"));
    const std::vector<std::uint8_t> head = in.Slice(entry, 12, "an image entry");
    icons.Group.insert(icons.Group.end(), head.begin(), head.end());
    AppendU16(icons.Group, 0);
  }
  return icons;
}

std::vector<std::uint8_t> BuildVersionInfo(const VersionFields& fields) {
  const std::uint64_t numbers = fields.Version.empty() ? 0 : VersionNumbers(fields.Version);
  VersionBlock root;
  root.Key = ResourceName::Of("VS_VERSION_INFO").Text;
  root.Type = 0;
  root.ValueLength = kFixedInfoSize;
  const std::uint32_t fixed[] = {kFixedSignature,
                                 0x00010000,
                                 static_cast<std::uint32_t>(numbers >> 32),
                                 static_cast<std::uint32_t>(numbers),
                                 static_cast<std::uint32_t>(numbers >> 32),
                                 static_cast<std::uint32_t>(numbers),
                                 0x3F,        // VS_FFI_FILEFLAGSMASK
                                 0,           // no flags
                                 0x00040004,  // VOS_NT_WINDOWS32
                                 1,           // VFT_APP
                                 0,
                                 0,
                                 0};
  for (const std::uint32_t value : fixed) AppendU32(root.Value, value);

  VersionBlock table;
  table.Key = ResourceName::Of(kStringTable).Text;
  const std::pair<const char*, std::string> strings[] = {
      {"CompanyName", fields.CompanyName},  {"FileDescription", fields.FileDescription},
      {"FileVersion", fields.Version},      {"InternalName", kFileName},
      {"LegalCopyright", fields.Copyright}, {"OriginalFilename", kFileName},
      {"ProductName", fields.ProductName},  {"ProductVersion", fields.Version}};
  for (const auto& string : strings) {
    if (!string.second.empty())
      table.Children.push_back(Text(string.first, Utf16(string.second, string.first)));
  }
  VersionBlock stringInfo;
  stringInfo.Key = ResourceName::Of("StringFileInfo").Text;
  stringInfo.Children.push_back(std::move(table));
  VersionBlock translation;
  translation.Key = ResourceName::Of("Translation").Text;
  translation.Type = 0;
  translation.ValueLength = 4;
  AppendU32(translation.Value, kTranslation);
  VersionBlock varInfo;
  varInfo.Key = ResourceName::Of("VarFileInfo").Text;
  varInfo.Children.push_back(std::move(translation));
  root.Children.push_back(std::move(stringInfo));
  root.Children.push_back(std::move(varInfo));
  return Encode(root);
}

std::vector<std::uint8_t> StampLauncher(const std::vector<std::uint8_t>& file,
                                        const StampChanges& changes, const std::string& what) {
  const PeImage image = PeImage::Parse(file, what);
  CheckStampable(file, image, what);
  const PeSection& rsrc = image.Sections[ResourceSectionIndex(image, what)];
  std::vector<Resource> tree =
      ReadResourceTree(image.SectionBytes(file, rsrc), rsrc.VirtualAddress, what);

  const ResourceName rcdata = ResourceName::Of(kRtRcData);
  const ResourceName profile = ResourceName::Of(kProfileName);
  RemoveResources(tree, rcdata, profile);
  tree.push_back({rcdata, profile, 0, 0, changes.Profile});
  if (!changes.Icon.empty()) ReplaceIcon(tree, changes, what);
  if (changes.HasVersion) {
    const ResourceName type = ResourceName::Of(kRtVersion);
    const ResourceName id = ResourceName::Of(kVersionId);
    const Resource* old = FindResource(tree, type, id);
    const std::uint16_t language = old == nullptr ? 0 : old->Language;
    std::vector<std::uint8_t> info = BuildVersionInfo(changes.Version);
    RemoveResources(tree, type, id);
    tree.push_back({type, id, language, 0, std::move(info)});
  }
  return ReplaceResourceSection(file, image,
                                WriteResourceTree(std::move(tree), rsrc.VirtualAddress));
}

LauncherResources ReadLauncherResources(const std::vector<std::uint8_t>& file,
                                        const std::string& what) {
  const PeImage image = PeImage::Parse(file, what);
  LauncherResources found;
  if (image.Directories.size() <= kResourceDirectory ||
      image.Directories[kResourceDirectory].Size == 0) {
    return found;
  }
  const PeSection& rsrc = image.Sections[ResourceSectionIndex(image, what)];
  const std::vector<Resource> tree =
      ReadResourceTree(image.SectionBytes(file, rsrc), rsrc.VirtualAddress, what);
  if (const Resource* profile =
          FindResource(tree, ResourceName::Of(kRtRcData), ResourceName::Of(kProfileName))) {
    found.HasProfile = true;
    found.Profile = profile->Data;
  }
  found.HasIcon = FindResource(tree, ResourceName::Of(kRtGroupIcon),
                               ResourceName::Of(kIconGroupName)) != nullptr;
  if (const Resource* version =
          FindResource(tree, ResourceName::Of(kRtVersion), ResourceName::Of(kVersionId))) {
    ReadVersionInfo(version->Data, what, found);
  }
  return found;
}

}  // namespace cvpack
