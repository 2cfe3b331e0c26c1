// Byte streams: read, write, seek; ReadBuffer and WriteBuffer raise when short.
#pragma once

#include <cstdint>

#include "vcl/TObject.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    // The number of bytes read or written; fewer at the end, 0 on failure.
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* buffer, int count) = 0;
    // The new position, or -1 when the stream cannot move there.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t GetSize();

    void ReadBuffer(void* buffer, int count);         // EReadError "Stream read error"
    void WriteBuffer(const void* buffer, int count);  // EWriteError "Stream write error"
};
