// What a Windows DLL's file says about itself before it is loaded: the
// machine it is built for and the libraries it imports. When LoadLibrary
// refuses a plug-in with a bare "Bad EXE format" or "Module not found", these
// say why: a 32-bit DLL in a 64-bit host, or which import is missing.
// Plain file reading, so that it runs and is tested on every platform.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

// The machine types of a PE file's header that a plug-in is built for.
enum class ImageMachine : uint16_t { X86 = 0x014C, X64 = 0x8664, Arm = 0x01C4, Arm64 = 0xAA64 };

struct LibraryImage {
  uint16_t machine = 0;              // an ImageMachine, or another the file names
  std::vector<std::string> imports;  // the DLL names of its import table, in order (delay-loaded ones not)
};

// Reads a PE image from the bytes of its file; nothing when they are no PE
// image (or are cut short). The imports are empty when their table cannot be read.
std::optional<LibraryImage> ReadLibraryImage(const std::string& bytes);

// "32-bit x86", "64-bit x64", "64-bit ARM", ...; "machine type 0x1234" for others.
std::string MachineName(uint16_t machine);

}  // namespace ffglhost
