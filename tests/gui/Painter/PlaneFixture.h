// A plane owned by a test, freed when a check fails.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/Painter/IntensityPlane.h"

// Owns a plane of rows x columns cells, each set to fill, and frees it with the same row count in
// its destructor, so an ASSERT that returns early leaks nothing; copying is deleted so no two
// owners free one plane.
class OwnedPlane {
public:
    OwnedPlane(uint32_t rows, int32_t columns, int32_t fill = 0) : m_rows(rows), m_columns(columns)
    {
        AllocPlane(m_plane, rows, columns);
        for (uint32_t i = 0; i < rows; ++i)
            for (int32_t j = 0; j < columns; ++j) m_plane[i][j] = fill;
    }
    ~OwnedPlane() { FreePlane(m_plane, m_rows); }
    OwnedPlane(const OwnedPlane&) = delete;
    OwnedPlane& operator=(const OwnedPlane&) = delete;

    IntensityPlane Get() const { return m_plane; }
    int32_t* operator[](uint32_t row) const { return m_plane[row]; }

    std::vector<std::vector<int32_t>> Rows() const
    {
        std::vector<std::vector<int32_t>> rows;
        for (uint32_t i = 0; i < m_rows; ++i) rows.emplace_back(m_plane[i], m_plane[i] + m_columns);
        return rows;
    }

private:
    IntensityPlane m_plane = nullptr;
    uint32_t m_rows;
    int32_t m_columns;
};

// Copies the first rows x columns cells of a plane it does not own; the caller supplies the sizes,
// since only the pointer is passed.
inline std::vector<std::vector<int32_t>> PlaneRows(IntensityPlane plane, uint32_t rows,
                                                   int32_t columns)
{
    std::vector<std::vector<int32_t>> result;
    for (uint32_t i = 0; i < rows; ++i) result.emplace_back(plane[i], plane[i] + columns);
    return result;
}
