#include "LnsObjectServer.h"
