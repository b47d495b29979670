#include "PlugInSettings.h"
