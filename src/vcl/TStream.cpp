// The stream operations built on Read, Write and Seek.
#include "vcl/TStream.h"

#include "vcl/Exception.h"

// Learns the size by seeking to the end, then returns to the position read first.
int64_t TStream::GetSize()
{
    int64_t position = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int count)
{
    // A zero count never calls Read; reading 6 of 10 bytes raises.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(L"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(L"Stream write error");
}
