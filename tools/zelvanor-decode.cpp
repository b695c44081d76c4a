// SPDX-License-Identifier: MIT
// zelvanor-decode: decodes a saved conversation of the capture board
// (tools/decodetool.cpp does the work).
#include "tools/decodetool.h"

int main(int argc, char **argv)
{
    return zel::tool::runDecode(argc, argv);
}
