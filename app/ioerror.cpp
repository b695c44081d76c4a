#include "app/ioerror.h"
