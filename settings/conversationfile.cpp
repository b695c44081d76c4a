#include "settings/conversationfile.h"
