#include "settings/unit2.h"
