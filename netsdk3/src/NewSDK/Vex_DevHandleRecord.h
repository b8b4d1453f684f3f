// The object behind a talk or push handle. The caller sees its _tDevHandleInfo part (the
// layer's talk or push object, and the device handle); behind it the record holds one
// reference on the device object and, where the layer object uses it, the device's layer
// record, both until the record is destroyed.
#pragma once

#include "QBaseDev.h"
#include "Vex_HandleTable.h"

namespace vex {

class DevHandleRecord : public RefBase, public _tDevHandleInfo {
public:
    // device: held by the caller; the record takes a reference of its own.
    DevHandleRecord(QBaseDev *device, LayerRef layer) : device_(device), layer_(std::move(layer))
    {
        device_->AddInnerRef();
        subHandle = nullptr;
        this->device = const_cast<void *>(device->HandleKey());
    }
    // Subclasses end their layer object first; the device may go with this reference.
    ~DevHandleRecord() override { ReleaseInner(device_); }

    const void *Key() const { return static_cast<const _tDevHandleInfo *>(this); }
    static const void *Key(const _tDevHandleInfo *handle) { return handle; }

protected:
    const LayerRef &Layer() const { return layer_; }

private:
    QBaseDev *device_;
    LayerRef layer_;
};

}  // namespace vex
