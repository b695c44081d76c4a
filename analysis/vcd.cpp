#include "analysis/vcd.h"

namespace zel {

QByteArray renderVcd(std::span<const uint8_t, dump::Size>, uint32_t)
{
    return {}; // TODO: being built
}

} // namespace zel
