#include "analysis/decoder.h"
