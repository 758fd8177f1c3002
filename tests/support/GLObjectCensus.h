// The tests' GL object census is the headless host's own (the validator
// takes the same census after a plug-in's last de-instantiation).
#pragma once
#include "host/ObjectCensus.h"

namespace kivtest {

using GLObjectCensus = ffglhost::ObjectCensus;

}  // namespace kivtest
