// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

#include <algorithm>
#include <utility>
#include <vector>

namespace zel {

// The maps of one load, one of each kind; kinds compare without case, as
// Devices.ini names them.
template <class Map>
class MapsByKind {
public:
    // Adds the map unless one of its kind is already there (then false).
    bool insert(Map map)
    {
        if (find(map.kind))
            return false;
        m_maps.push_back(std::move(map));
        return true;
    }
    // Adds the map, replacing one of the same kind.
    void replace(Map map)
    {
        for (Map &m : m_maps)
            if (m.kind.compare(map.kind, Qt::CaseInsensitive) == 0) {
                m = std::move(map);
                return;
            }
        m_maps.push_back(std::move(map));
    }
    void remove(QStringView kind)
    {
        std::erase_if(m_maps, [&](const Map &m) { return kind.compare(m.kind, Qt::CaseInsensitive) == 0; });
    }
    const Map *find(QStringView kind) const
    {
        for (const Map &m : m_maps)
            if (kind.compare(m.kind, Qt::CaseInsensitive) == 0)
                return &m;
        return nullptr;
    }
    const std::vector<Map> &maps() const { return m_maps; }
    bool isEmpty() const { return m_maps.empty(); }

    bool operator==(const MapsByKind &) const = default;

private:
    std::vector<Map> m_maps;
};

} // namespace zel
