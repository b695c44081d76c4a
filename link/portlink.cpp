#include "link/portlink.h"
