// A DLL's machine and imports read from its file, as the Windows host does
// when LoadLibrary refuses a plug-in: on small images made here, PE32+ and
// PE32, and on files that are no image or are cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/LibraryImage.h"

namespace {

using ffglhost::ImageMachine;

void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// A PE image with one section (file offset 0x200, loaded at 0x1000) that
// holds the import table and its names.
std::string Image(ImageMachine machine, bool plus, const std::vector<std::string>& imports) {
  std::string bytes(0x400, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  constexpr size_t kPe = 0x80, kSectionFile = 0x200, kSectionRva = 0x1000;
  Put32(bytes, 0x3C, kPe);
  bytes.replace(kPe, 4, std::string("PE\0\0", 4));
  const size_t coff = kPe + 4, optional = coff + 20;
  const size_t optionalSize = plus ? 240 : 224;
  Put16(bytes, coff, static_cast<uint16_t>(machine));
  Put16(bytes, coff + 2, 1);
  Put16(bytes, coff + 16, optionalSize);
  Put16(bytes, optional, plus ? 0x20B : 0x10B);
  const size_t importEntry = optional + (plus ? 112 : 96) + 8;
  Put32(bytes, importEntry, kSectionRva);
  const size_t section = optional + optionalSize;
  Put32(bytes, section + 8, 0x200);  // virtual size
  Put32(bytes, section + 12, kSectionRva);
  Put32(bytes, section + 16, 0x200);  // raw size
  Put32(bytes, section + 20, kSectionFile);
  size_t name = 0x100;  // the names after the descriptors
  for (size_t i = 0; i < imports.size(); ++i) {
    Put32(bytes, kSectionFile + 20 * i + 12, static_cast<uint32_t>(kSectionRva + name));
    bytes.replace(kSectionFile + name, imports[i].size(), imports[i]);
    name += imports[i].size() + 1;
  }
  return bytes;
}

TEST(LibraryImageTest, ReadsTheMachineAndTheImportsOfEitherFormat) {
  const struct {
    const char* name;
    ImageMachine machine;
    bool plus;
    const char* machineName;
  } cases[] = {{"64-bit", ImageMachine::X64, true, "64-bit x64"}, {"32-bit", ImageMachine::X86, false, "32-bit x86"}};
  const std::vector<std::string> imports = {"KERNEL32.dll", "opengl32.dll", "libmissing-7.dll"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = ffglhost::ReadLibraryImage(Image(c.machine, c.plus, imports));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->machine, static_cast<uint16_t>(c.machine));
    EXPECT_EQ(ffglhost::MachineName(image->machine), c.machineName);
    EXPECT_EQ(image->imports, imports);
  }
  EXPECT_EQ(ffglhost::MachineName(0x1234), "machine type 0x1234");
}

TEST(LibraryImageTest, FilesThatAreNoImageOrAreCutShortAreSaidSo) {
  const std::string whole = Image(ImageMachine::X64, true, {"a.dll"});
  EXPECT_FALSE(
      ffglhost::ReadLibraryImage("\x7f"
                                 "ELF and the rest of a shared object"));
  EXPECT_FALSE(ffglhost::ReadLibraryImage(whole.substr(0, 0x40)));
  // The header read, the import table past the end: the machine without imports.
  const auto headerOnly = ffglhost::ReadLibraryImage(whole.substr(0, 0x1C0));
  ASSERT_TRUE(headerOnly);
  EXPECT_EQ(headerOnly->machine, static_cast<uint16_t>(ImageMachine::X64));
  EXPECT_TRUE(headerOnly->imports.empty());
}

}  // namespace
