// The FFGL 2.x binary interface as the project defines it. The host shares the
// plug-in's own header so that both sides agree on every record and code.
#pragma once
#include "ffgl/FFGLTypes.h"
