// A picture that always holds exactly one TBitmap and reports its changes.
#pragma once

#include <memory>

#include "vcl/Events.h"
#include "vcl/TBitmap.h"
#include "vcl/TPersistent.h"

class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;

    // From another picture or a TBitmap (a deep copy into the held bitmap); null empties it.
    // The held bitmap stays the same object.
    void Assign(TPersistent* source) override;

    // The held bitmap: the same object for the picture's whole life, never replaced, so reading
    // it changes nothing.
    TBitmap* GetBitmap() const { return m_bitmap.get(); }
    void SetBitmap(TBitmap* bitmap) { Assign(bitmap); }
    TGraphic* GetGraphic() const { return m_bitmap.get(); }
    void SetGraphic(TGraphic* graphic) { Assign(graphic); }
    int GetWidth() const { return m_bitmap->GetWidth(); }
    int GetHeight() const { return m_bitmap->GetHeight(); }

    // Fired with the picture as sender after every change of its bitmap.
    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* dest) override;   // into a TBitmap

private:
    void BitmapChanged(TObject* sender);

    std::unique_ptr<TBitmap> m_bitmap;
};
