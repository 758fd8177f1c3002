/*
 * Reads a PE/COFF file from its bytes without any Windows call. The path goes from the DOS
 * header's "MZ" to the "PE\0\0" signature, then to the COFF header (machine, section count,
 * optional header size), the import entry of the optional header's data directories, the section
 * table that maps RVAs to file offsets, and finally the import descriptors' name strings. Every
 * read is bounds-checked through Bytes, and a structure cut short ends the reading with what has
 * been found so far, so the machine can be known while the imports are empty.
 */
#include "system/LibraryImage.h"

#include <cstdio>
#include <cstring>

namespace ffglhost {

namespace {

// Offsets of the PE/COFF format.
constexpr size_t kDosHeaderPeOffset = 0x3C;  // where the "PE\0\0" signature is
constexpr size_t kCoffHeaderSize = 20;       // after the signature
constexpr size_t kCoffSectionCount = 2;      // in the COFF header
constexpr size_t kCoffOptionalHeaderSize = 16;
constexpr uint16_t kPe32Magic = 0x10B, kPe32PlusMagic = 0x20B;
// The data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one, whose
// fields before them are wider; each entry is 8 bytes (RVA, size).
constexpr size_t kPe32DataDirectories = 96;  // in the optional header
constexpr size_t kPe32PlusDataDirectories = 112;
constexpr size_t kImportDirectory = 1;  // the index of the import table's directory
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kImportDescriptorSize = 20;
constexpr size_t kImportNameField = 12;
constexpr size_t kMaxImports = 4096;  // a table longer than this is no real one
constexpr size_t kMaxNameLength = 260;

// Little-endian readers over a string that Bytes only borrows, so the string must outlive it. U16
// and U32 do not check bounds, and every call below comes after a Has that covers it.
class Bytes {
 public:
  explicit Bytes(const std::string& bytes) : bytes_(bytes) {}
  // Written as a subtraction so that offset + size cannot wrap. With 100 bytes, Has(96, 4) is true
  // and Has(98, 4) is false.
  bool Has(size_t offset, size_t size) const { return offset <= bytes_.size() && size <= bytes_.size() - offset; }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Byte(offset) | Byte(offset + 1) << 8); }
  uint32_t U32(size_t offset) const { return U16(offset) | static_cast<uint32_t>(U16(offset + 2)) << 16; }
  // A NUL-ended name at `offset`, or "" when it does not end inside the file or is too long.
  std::string Name(size_t offset) const {
    // Ends at the data's end or after kMaxNameLength characters without a NUL; both cases give "".
    for (size_t i = offset; Has(i, 1) && i - offset < kMaxNameLength; ++i)
      if (bytes_[i] == '\0') return bytes_.substr(offset, i - offset);
    return "";
  }

 private:
  uint32_t Byte(size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
  const std::string& bytes_;
};

struct Section {
  uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

// The file offset of a relative virtual address, or nothing when no section holds it.
std::optional<size_t> FileOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& section : sections) {
    // A virtual size of 0 falls back to the raw size. The RVA must lie inside both the section's
    // virtual extent and its raw data. Example: with a VA of 0x2000, raw offset 0x800 and raw size
    // 0x400, RVA 0x2010 maps to file offset 0x810.
    const uint32_t size = section.virtualSize ? section.virtualSize : section.rawSize;
    if (rva >= section.virtualAddress && rva - section.virtualAddress < size &&
        rva - section.virtualAddress < section.rawSize)
      return static_cast<size_t>(section.rawOffset) + (rva - section.virtualAddress);
  }
  return std::nullopt;
}

}  // namespace

std::optional<LibraryImage> ReadLibraryImage(const std::string& data) {
  const Bytes bytes(data);
  // The DOS header must be at least 0x40 bytes, so that its PE offset field at 0x3C can be read.
  if (!bytes.Has(0, kDosHeaderPeOffset + 4) || data.compare(0, 2, "MZ") != 0) return std::nullopt;
  const size_t pe = bytes.U32(kDosHeaderPeOffset);
  if (!bytes.Has(pe, 4 + kCoffHeaderSize) || data.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
  const size_t coff = pe + 4;
  LibraryImage image;
  image.machine = bytes.U16(coff);
  const size_t optional = coff + kCoffHeaderSize;
  const size_t optionalSize = bytes.U16(coff + kCoffOptionalHeaderSize);
  // Without a readable optional header, only the machine is known.
  if (!bytes.Has(optional, optionalSize) || optionalSize < 2) return image;
  const uint16_t magic = bytes.U16(optional);
  const size_t directories = magic == kPe32PlusMagic ? kPe32PlusDataDirectories
                             : magic == kPe32Magic   ? kPe32DataDirectories
                                                     : 0;
  // Example: for PE32+ the import entry lies at optional + 112 + 8 = optional + 120.
  const size_t importEntry = optional + directories + 8 * kImportDirectory;
  // An unknown magic, or an optional header too short to hold the import entry, leaves the imports
  // empty.
  if (!directories || importEntry + 8 > optional + optionalSize) return image;
  const uint32_t importRva = bytes.U32(importEntry);
  if (importRva == 0) return image;
  std::vector<Section> sections;
  const size_t sectionTable = optional + optionalSize;
  // The section table follows the optional header directly; a cut-off table keeps the imports
  // empty.
  for (size_t i = 0; i < bytes.U16(coff + kCoffSectionCount); ++i) {
    const size_t at = sectionTable + i * kSectionHeaderSize;
    if (!bytes.Has(at, kSectionHeaderSize)) return image;
    sections.push_back({bytes.U32(at + 12), bytes.U32(at + 8), bytes.U32(at + 16), bytes.U32(at + 20)});
  }
  const std::optional<size_t> table = FileOffset(sections, importRva);
  if (!table) return image;
  // kMaxImports bounds the loop when a table lacks its empty end descriptor.
  for (size_t i = 0; i < kMaxImports; ++i) {
    const size_t descriptor = *table + i * kImportDescriptorSize;
    if (!bytes.Has(descriptor, kImportDescriptorSize)) break;
    const uint32_t nameRva = bytes.U32(descriptor + kImportNameField);
    if (nameRva == 0) break;  // the table ends with an empty descriptor
    const std::optional<size_t> name = FileOffset(sections, nameRva);
    // A name that maps to no section, or that is empty, is skipped without ending the table.
    if (name && !bytes.Name(*name).empty()) image.imports.push_back(bytes.Name(*name));
  }
  return image;
}

std::string MachineName(uint16_t machine) {
  switch (static_cast<ImageMachine>(machine)) {
    case ImageMachine::X86: return "32-bit x86";
    case ImageMachine::X64: return "64-bit x64";
    case ImageMachine::Arm: return "32-bit ARM";
    case ImageMachine::Arm64: return "64-bit ARM";
  }
  // Values outside the enum skip every case and are printed as four uppercase hex digits.
  char text[32];
  std::snprintf(text, sizeof text, "machine type 0x%04X", machine);
  return text;
}

}  // namespace ffglhost
