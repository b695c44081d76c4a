#include "analysis/listing.h"
