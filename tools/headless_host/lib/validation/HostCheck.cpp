/*
 * Loads the plug-in named by the check's options, then initialises it.
 */
#include "validation/HostCheck.h"

namespace ffglhost {

HostCheck::HostCheck(const CheckContext& context) : library(context.options.plugin), initialised(library) {}

}  // namespace ffglhost
