#include "app/filewrite.h"
