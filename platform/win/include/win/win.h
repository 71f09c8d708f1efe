#pragma once
// Everything of the Windows basics at once.
#include "win/types.h"
#include "win/text.h"
#include "win/host.h"
#include "win/registry.h"
#include "win/module.h"
#include "win/resources.h"
#include "win/format.h"
#include "win/temp.h"
#include "win/process.h"
#include "win/files.h"
