#include "link/acquisition.h"
