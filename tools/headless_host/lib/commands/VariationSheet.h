// `ffglhost sheet`: the same moment of an input (the built-in performer clip
// by default) rendered once for each of several values of one parameter,
// side by side in one picture, each labelled with the parameter and value
// (e.g. every debris material).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ffglhost {

struct SheetOptions {
  std::string plugin;
  std::string vary;               // "Name=value,value,..." (option texts or numbers)
  std::vector<std::string> sets;  // "Name=value", the same for every picture
  std::string input = "clip";     // as render's --input; a finite input loops
  int width = 480, height = 270;  // of each picture
  double seconds = 2.0;           // the moment shown; every picture renders the clip up to it
  double fps = 30.0;
  double bpm = 120.0;
  int columns = 5;
  std::string out = "out/sheet.png";
  bool strict = true;
  bool overwrite = false;  // replace an existing file at `out`
};

struct SheetSummary {
  std::string pluginName;
  std::string path;
  int pictures = 0;
  int framesEach = 0;
  int width = 0, height = 0;  // of the sheet
};

// The values of "Name=a,b,c" as assignments "Name=a", "Name=b", "Name=c".
// Throws UsageError when there is no "=" or no value.
std::vector<std::string> VariationAssignments(const std::string& vary);

// Renders and writes the sheet. Throws UsageError for mistakes in --vary or
// --set and HostError for an output file it may not write (both before
// anything is rendered) and HostError for everything else.
// `progress` hears each picture as it starts (index from 1, count, label).
// Each label is the parameter's display name and the value, "Material: Solid".
SheetSummary RenderVariationSheet(const SheetOptions& options,
                                  const std::function<void(int, int, const std::string&)>& progress = {});

}  // namespace ffglhost
