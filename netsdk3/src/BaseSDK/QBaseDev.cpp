/*
 * Keeps a device's login record and shared layer record behind one mutex and hands both out as
 * copies. A layer's logout runs outside that mutex, since Layer and LoginInfo on other threads
 * would otherwise block until it ended.
 */
#include "QBaseDev.h"

#include <cstring>

namespace vex {

QBaseDev::QBaseDev() { memset(&info_, 0, sizeof(info_)); }

void QBaseDev::GetLoginInfo(tDevLoginInfo *out) const
{
    if (out)
        *out = LoginInfo();
}

void QBaseDev::Logout() { TakeLayer().reset(); }

tDevLoginInfo QBaseDev::LoginInfo() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return info_;
}

LayerRef QBaseDev::Layer() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return layer_;
}

void QBaseDev::StoreLoginInfo(const tDevLoginInfo &info)
{
    std::lock_guard<std::mutex> hold(lock_);
    info_ = info;
}

void QBaseDev::SetLayer(LayerRef layer)
{
    LayerRef old;
    {
        std::lock_guard<std::mutex> hold(lock_);
        old.swap(layer_);
        layer_ = std::move(layer);
    }
    // A replaced record is let go outside the lock: its logout may wait for layer threads.
}

// The move leaves layer_ null, so a second call returns an empty hold and Logout can be repeated.
LayerRef QBaseDev::TakeLayer()
{
    std::lock_guard<std::mutex> hold(lock_);
    return std::move(layer_);
}

bool QBaseDev::HasLayer() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return layer_ != nullptr;
}

void CopyText(char *field, size_t size, const char *text)
{
    if (size == 0)
        return;
    // With size 5, "camera" gives n = 4: "came" and the zero. Null text gives an empty field.
    size_t n = text ? strnlen(text, size - 1) : 0;
    if (n)
        memcpy(field, text, n);
    field[n] = '\0';
}

}  // namespace vex
