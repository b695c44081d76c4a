#include "app/apptitle.h"
