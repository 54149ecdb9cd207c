/*
 * Frees a notice's item arrays on destruction, but `data` only if attachOwnedData() attached it
 * and nobody took it; takeData() ends that duty yet leaves the pointer readable.
 */
#include "DEVICENOTICE.h"

DEVICENOTICE::DEVICENOTICE() = default;

DEVICENOTICE::~DEVICENOTICE()
{
    delete[] rectItems;
    delete[] faceItems;
    delete[] spareItems;
    delete[] targetItems;
    delete[] pictureData;
    if (m_ownsData && !m_dataTaken)
        releaseNoticeData(data);
}

void *DEVICENOTICE::takeData()
{
    m_dataTaken = true;
    return data;
}

void DEVICENOTICE::attachOwnedData(char *array, int entries)
{
    data = array;
    count = entries;
    m_ownsData = array != nullptr;
    m_dataTaken = false;
}

void releaseNoticeData(void *array)
{
    delete[] static_cast<char *>(array);
}
